#pragma once
// A handful of CD/DVD/VHS items with codes 1, 10, 21, 22 and 30, chosen so
// that every ordering puts them in a different order and code 1 is a prefix
// of 10 and a suffix of 21.

#include "common/listmodel.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QKeyEvent>
#include <QTest>

#include <functional>

namespace zel::test {

class MediaTest : public CatalogueTest {
protected:
    void addItem(const QStringList &v)
    {
        exec("insert into cadcd (\"código\", numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
             "classificacao, idioma, ano, duracao, dist, comentario) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             v);
    }

    void addFixture()
    {
        addItem({"1", "001 ", "2024-03-05", "Abbey Road", "Beatles ", "CD", "MÚSICA", "Rock ", " ", "Livre ", "Inglês ",
                 "1969 ", "47 min ", "Apple ", " "});
        addItem({"10", "002 ", "2023-01-10", "Ópera do Malandro", "Chico Buarque ", "DVD", "SHOW", "MPB ",
                 "Ruy Guerra ", "12 anos ", "Português ", "1985 ", "105 min ", "Globo ", "Musical "});
        addItem({"21", "003 ", "2025-07-01", "Tropa de Elite", "Wagner Moura ", "dvd", "Ação", "Ação ", "José Padilha ",
                 "16 anos ", "Português ", "2007 ", "115 min ", "Universal ", "Policial "});
        addItem({"22", "004 ", "2022-11-20", "Sticky Fingers", "Rolling Stones ", "VHS", "MISTO", "blues ", "Andy ",
                 "Livre ", "Inglês ", "1971 ", "46 min ", "Rolling ", " "});
        addItem({"30", "005 ", "2024-03-05", "Emoções", "roberto carlos ", "CD", "FILME", "Romântico ", " ", "Livre ",
                 "Espanhol ", "1981 ", "40 min ", "CBS ", " "});
    }

    // The values of one stored item, column by column.
    QStringList storedRow(const QString &code)
    {
        return column("select numero_cd || '|' || data || '|' || titulo || '|' || artista || '|' || tipo || '|' || "
                      "conteudo || '|' || genero || '|' || direcao || '|' || classificacao || '|' || idioma || '|' || "
                      "ano || '|' || duracao || '|' || dist || '|' || comentario from cadcd where \"código\" = ?",
                      {code});
    }
};

// The codes of the rows of a list, in order.
inline QStringList codes(const ListModel *model)
{
    QStringList out;
    for (int r = 0; r < model->count(); ++r)
        out << model->text(r, 0);
    return out;
}

// Types text key by key, letters outside ASCII included.
inline void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
}

// The name of the control holding the focus (the owner of an inner line edit).
inline QString focusedName()
{
    QWidget *f = QApplication::focusWidget();
    while (f && f->objectName().startsWith(QLatin1String("qt_")))
        f = f->parentWidget();
    return f ? f->objectName() : QString();
}

// Walks a menu into "name caption" lines, submenus indented, "-" for separators.
inline void describe(const QList<QAction *> &actions, int depth, QStringList &out)
{
    for (QAction *a : actions) {
        const QString indent(depth * 2, u' ');
        if (a->isSeparator())
            out << indent + a->objectName() + " -";
        else if (a->menu()) {
            out << indent + a->menu()->objectName() + " " + a->text();
            describe(a->menu()->actions(), depth + 1, out);
        } else
            out << indent + a->objectName() + " " + a->text();
    }
}

// A control of a window by its name; the test fails when it is missing.
template <typename T = QWidget>
T *field(QWidget *w, const char *name)
{
    T *f = w->findChild<T *>(name);
    EXPECT_TRUE(f) << name;
    return f;
}

inline QStringList comboItems(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Collects what QAbstractItemModelTester reports (category qt.modeltest) while it lives.
class ModelTestWarnings {
public:
    ModelTestWarnings() { m_previous = qInstallMessageHandler(&ModelTestWarnings::handle); }
    ~ModelTestWarnings() { qInstallMessageHandler(m_previous); }
    static QStringList &list()
    {
        static QStringList l;
        return l;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            list() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// Makes a window the active one so that focus changes reach its fields.
inline void activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w);
}

}  // namespace zel::test
