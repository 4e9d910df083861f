#pragma once
// A catalogue for the report windows: items and books whose dates sit on both
// sides of January 2024 and whose names carry accents, capitals, an
// apostrophe, '%' and '_', and one item whose artist, distributor and genre
// are empty text.

#include "app/frmprincipal.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "media/mediafixture.h"
#include "reports/frmconfigret.h"
#include "reports/frmrelatorio.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace zel::test {

class ReportTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
    }

    // code, date, title, artist, genre, distributor.
    void addItem(const QString &code, const QString &date, const QString &title, const QString &artista,
                 const QString &genero, const QString &dist)
    {
        exec("insert into cadcd (\"código\", numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
             "classificacao, idioma, ano, duracao, dist, comentario) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             {code, "00" + code + " ", date, title, artista, "CD", "MÚSICA", genero, "Dir " + code + " ", "Livre ",
              "Português ", "19" + code + " ", code + " min ", dist, "<b>&</b> " + code + " "});
    }

    // code, date, title, author, publisher, genre.
    void addBook(const QString &code, const QString &date, const QString &title, const QString &autor,
                 const QString &editora, const QString &genero)
    {
        exec("insert into livros (\"código\", data, isbn, titulo, autor, editora, genero, idioma, paginas, ano, "
             "comentarios) values (?,?,?,?,?,?,?,?,?,?,?)",
             {code, date, "978-" + code + " ", title, autor, editora, genero, "Português ", code + "0 ",
              "20" + code + " ", "Nota " + code + " "});
    }

    void addItems()
    {
        addItem("1", "2024-01-01", "Abbey Road", "Beatles ", "Rock ", "Apple ");
        addItem("2", "2024-01-31", "Selvagem?", "Paralamas ", "Pop Rock ", "EMI ");
        addItem("3", "2024-02-01", "Krig-ha", "Raul Seixas ", "Rock nacional ", "Philips ");
        addItem("4", "2023-12-31", "Construção", "Chico Buarque ", "MPB ", "Biscoito Fino ");
        addItem("5", "2024-01-15", "I Do Not Want", "Sinéad O'Connor ", "Pop ", "Ensign ");
        addItem("6", "2024-01-10", "La Vie en Rose", "ÉDITH PIAF ", "Chanson ", "Pathé ");
        addItem("7", "2024-01-20", "Sem ficha", "", "", "");
        addItem("8", "2024-01-05", "Metade", "50% Off ", "Jazz ", "Under_Score ");
    }

    void addBooks()
    {
        addBook("1", "2024-01-01", "Dom Casmurro", "Machado de Assis ", "Ática ", "Romance ");
        addBook("2", "2024-01-31", "O Cortiço", "Aluísio Azevedo ", "Editora D'Ávila ", "Romance naturalista ");
        addBook("3", "2024-02-01", "Iracema", "JOSÉ DE ALENCAR ", "Ática ", "Romance indianista ");
        addBook("4", "2023-12-31", "Vidas Secas", "Graciliano Ramos ", "Record ", "Ficção ");
    }

    // The codes the report window of a kind lists, in order; empty when it is not open.
    static QStringList reportCodes(reports::Kind kind)
    {
        reports::ReportWindow *w = kind == reports::Kind::Media
                                       ? static_cast<reports::ReportWindow *>(existingWindow<fmrretcd>())
                                       : existingWindow<frmretlivro>();
        return w ? codes(w->model()) : QStringList{"(no window)"};
    }
    static QString total(QWidget *w) { return child<QLabel>(w, "lbltotal")->text(); }

    // The main window's menu item or toolbar key, as a click runs it.
    static void menu(const char *item) { openWindow<frmprincipal>()->menuClick(QString::fromLatin1(item)); }
    static void toolbar(const char *key) { openWindow<frmprincipal>()->tbbarra_ButtonClick(QString::fromLatin1(key)); }

    // Ticks or unticks a check box as a person does: focus it and press the space bar.
    static void toggle(QWidget *w, const char *name)
    {
        auto *c = field<QCheckBox>(w, name);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Space);
    }
    // Types into a field after focusing it (the text it held is replaced).
    static void typeInto(QWidget *w, const char *name, const QString &text)
    {
        QWidget *f = field(w, name);
        f->setFocus();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        typeText(target, text);
    }
    static void click(QWidget *w, const char *name) { QTest::mouseClick(field<QPushButton>(w, name), Qt::LeftButton); }
};

}  // namespace zel::test
