// The disc window: panels, captions, texts, side menu colours and switching.
#include "app/openers.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "discfixture.h"
#include "discs/ui/frmcontrolemidia.h"
#include "discs/ui/frmeditar.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTableView>

using namespace zel;
using namespace zel::test;

namespace {

// Fixture for the disc window. Each test gets the same two drive entries: a labelled one at
// /media/cdrom and an unlabelled root.
class DiscWindow : public DiscTest {
protected:
    void SetUp() override
    {
        // The base setup runs first and the drive list is replaced afterwards, so every test here
        // sees these two entries. The first one is what the drive box starts on, shown as
        // "DADOS_2011 (/media/cdrom)".
        DiscTest::SetUp();
        drives.list = {{QStringLiteral("/media/cdrom"), QStringLiteral("DADOS_2011"), true},
                       {QStringLiteral("/"), QString(), false}};
    }
};

// Names the panel frames that would be visible if the window were shown, joined by commas in a
// fixed order. isVisibleTo works even while the window itself stays hidden. One panel gives a
// single name such as "piclista"; two at once would give "picprincipal,piclista" and fail the
// comparisons.
QString visiblePanel(frmcontrolemidia *w)
{
    QStringList shown;
    for (const char *name : {"picprincipal", "piclocalizar", "picincluir", "piclista"}) {
        if (child<QFrame>(w, name)->isVisibleTo(w))
            shown << QString::fromLatin1(name);
    }
    return shown.join(',');
}

// Reads the Button palette colour of the four side buttons in a fixed order, as "r,g,b" groups
// separated by spaces. In the tests the chosen page's button is 255,224,192 and the rest are
// 255,255,192.
QString colours(frmcontrolemidia *w)
{
    QStringList out;
    for (const char *name : {"cmdprincipalm", "cmdlocalizarm", "cmdincluirm", "cmdlistam"}) {
        const QColor c = child<QPushButton>(w, name)->palette().color(QPalette::Button);
        out << QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
    }
    return out.join(' ');
}

// Looks for a label first and then a push button with that name. A missing control yields "<name
// missing>", so the comparison fails and shows the name instead of dereferencing null.
QString text(QWidget *w, const char *name)
{
    if (auto *l = w->findChild<QLabel *>(name))
        return l->text();
    if (auto *b = w->findChild<QPushButton *>(name))
        return b->text();
    return QStringLiteral("<%1 missing>").arg(name);
}

}  // namespace

TEST_F(DiscWindow, OpensOnTheInformationPanelWithoutTouchingTheDatabase)
{
    open::discCatalogue();  // no catalogue file: any access would show the opening error
    auto *w = existingWindow<frmcontrolemidia>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Controle de arquivos em CD e DVD");
    EXPECT_EQ(visiblePanel(w), "picprincipal");
    EXPECT_EQ(colours(w), "255,224,192 255,255,192 255,255,192 255,255,192");
    // No recorded dialog is the proof that nothing touched the absent catalogue while the window
    // was built.
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(child<QComboBox>(w, "cboidados")->currentText(), "Misto");
    EXPECT_EQ(child<QComboBox>(w, "cboldados")->currentText(), "");
    EXPECT_EQ(child<QListWidget>(w, "lstcds")->count(), 0);
    EXPECT_EQ(child<QComboBox>(w, "driverlocal")->currentText(), "DADOS_2011 (/media/cdrom)");
    EXPECT_EQ(chosenRoot(w), "/media/cdrom");
    // A second opening must reuse the existing window rather than build another one.
    open::discCatalogue();
    EXPECT_EQ(existingWindow<frmcontrolemidia>(), w);
}

TEST_F(DiscWindow, CaptionsAndTexts)
{
    auto *w = openWindow<frmcontrolemidia>();
    const std::pair<const char *, const char *> captions[] = {
        {"Label1", "..:: Menu ::.."},
        {"cmdprincipalm", "Menu Principal"},
        {"cmdlocalizarm", "Localizar Arquivo"},
        {"cmdincluirm", "Incluír CD/DVD"},
        {"cmdlistam", "Lista de CD/DVD"},
        {"lblprincipal", "Menu Principal"},
        {"lblinformacoes", "Informações:"},
        {"lblinfolista", "Lista de CD/DVD:"},
        {"lblinfoincluir", "Incluír CD/DVD:"},
        {"lblinfolocalizar", "Localizar arquivo:"},
        {"lblincluir", "Incluír CD/DVD"},
        {"cmdiinluir", "ADICIONAR CD/DVD"},
        {"cmdverificar", "Verificar"},
        {"lblstat", ""},
        {"cmdihtml", "Gerar lista em HTML"},
        {"cmditxt", "Gerar lista em TXT"},
        {"cmdiimprimir", "Imprimir lista"},
        {"lbllista", "Lista de CD/DVD"},
        {"lblarquivosnocd", ""},
        {"cmdcremover", "Remover cd/dvd da lista"},
        {"cmdeditarcd", "Editar dados do cd/dvd"},
        {"cmdcsalvarhtml", "Salvar lista em HTML"},
        {"cmdcsalvartxt", "Salvar lista em TXT"},
        {"cmdcimprimir", "Imprimir lista"},
        {"lbllocalizar", "Localizar Arquivo"},
        {"cmdlocalizar", "Localizar"},
        {"cmdlexibirtudo", "Exibir Tudo"},
        {"cmdllimpar", "Limpar"},
    };
    // The control name streamed after a failed comparison tells which of the captions differs.
    for (const auto &[name, caption] : captions)
        EXPECT_EQ(text(w, name), QString::fromUtf8(caption)) << name;

    // Information texts, each with its leading spaces, word-wrapped.
    const std::pair<const char *, int> infos[] = {
        {"lblinformacoestexto", 8}, {"lblinfolistatexto", 7}, {"lblinfoincluirtexto", 8}, {"lblinfolocalizartexto", 8}};
    for (const auto &[name, spaces] : infos) {
        auto *l = w->findChild<QLabel *>(name);
        ASSERT_TRUE(l) << name;
        EXPECT_TRUE(l->wordWrap());
        // The first spaces+1 characters must be exactly that many spaces followed by the text's
        // own character at that index. Together with the next check, the leading run is exactly
        // that long. For lblinfolistatexto, 7 means seven spaces and then "E".
        EXPECT_EQ(l->text().left(spaces + 1), QString(spaces, u' ') + l->text().at(spaces)) << name;
        EXPECT_NE(l->text().at(spaces), u' ');
    }
    EXPECT_EQ(text(w, "lblinfolistatexto"),
              "       Está tela mostra todos os cd's/dvd's cadastrados no banco de dados é "
              "onde você pode, remover e/ou imprimir um CD/DVD");
    EXPECT_TRUE(text(w, "lblinfolocalizartexto").contains("''Incluír CD/DVD''"));

    EXPECT_EQ(child<QLineEdit>(w, "txtititulo")->toolTip(), "Título do cd/dvd");
    // All five line edits of the panels share the 250-character limit.
    for (QLineEdit *e :
         {child<QLineEdit>(w, "txtititulo"), child<QLineEdit>(w, "txticomentario"), child<QLineEdit>(w, "txtlnome"),
          child<QLineEdit>(w, "txtltitulo"), child<QLineEdit>(w, "txtlcomentarios")})
        EXPECT_EQ(e->maxLength(), 250) << e->objectName().toStdString();
    // Both data-type boxes offer the same five items in this order and are editable, so a type
    // outside the list can be typed.
    for (QComboBox *combo : {child<QComboBox>(w, "cboidados"), child<QComboBox>(w, "cboldados")}) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, QStringList({"Programas", "Backup", "Músicas", "VideoClips", "Misto"}));
        EXPECT_TRUE(combo->isEditable());
    }
    // The search results and the chosen disc's file list use the same eight column headers.
    EXPECT_EQ(w->searchModel()->headers(),
              QStringList({"Nome do Arquivo", "Título do CD", "Comentarios", "Tipo de dados", "Tipo de Mídia",
                           "Local do arquivo", "Tamanho", "Data da criação"}));
    EXPECT_EQ(w->discFilesModel()->headers(), w->searchModel()->headers());
    for (const char *list : {"lstarquivoinc", "lstcdsarquivos", "lstlocalizar"})
        EXPECT_TRUE(w->findChild<QTableView *>(list)) << list;
}

TEST_F(DiscWindow, SideButtonsSwitchPanelsAndKeepTheirContents)
{
    createCatalogue();
    auto *w = openWindow<frmcontrolemidia>();
    // Text typed before switching shows that the panels are only hidden and shown, not rebuilt,
    // when the buttons are clicked.
    child<QLineEdit>(w, "txtititulo")->setText("guardado");
    struct Step {
        QPushButton *button;
        const char *panel;
        const char *colours;
    } steps[] = {
        {child<QPushButton>(w, "cmdlocalizarm"), "piclocalizar", "255,255,192 255,224,192 255,255,192 255,255,192"},
        {child<QPushButton>(w, "cmdincluirm"), "picincluir", "255,255,192 255,255,192 255,224,192 255,255,192"},
        {child<QPushButton>(w, "cmdlistam"), "piclista", "255,255,192 255,255,192 255,255,192 255,224,192"},
        {child<QPushButton>(w, "cmdprincipalm"), "picprincipal", "255,224,192 255,255,192 255,255,192 255,255,192"},
    };
    for (const Step &s : steps) {
        // Each click must leave exactly its own panel visible and recolour only its own button.
        // The steps end on the main page, so the cycle returns to the initial state.
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(visiblePanel(w), s.panel);
        EXPECT_EQ(colours(w), s.colours);
    }
    EXPECT_EQ(child<QLineEdit>(w, "txtititulo")->text(), "guardado");
    // These two methods switch panels directly, the same way the matching side buttons do.
    w->carregarloc();
    EXPECT_EQ(visiblePanel(w), "piclocalizar");
    w->carregarlista();
    EXPECT_EQ(visiblePanel(w), "piclista");
    // Switching between pages with a catalogue present raises no dialog.
    EXPECT_TRUE(dialogs.calls().empty());

    // Closing discards the window: the next opening starts again in the initial state.
    w->close();
    // Deferred deletions are delivered now, since no event loop runs here. The check below expects
    // the closed window to be gone already, not merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(existingWindow<frmcontrolemidia>());
    // The reopened window must be a fresh one: main panel, initial colours, empty title and
    // "Misto" as the data type.
    w = openWindow<frmcontrolemidia>();
    EXPECT_EQ(visiblePanel(w), "picprincipal");
    EXPECT_EQ(colours(w), "255,224,192 255,255,192 255,255,192 255,255,192");
    EXPECT_TRUE(child<QLineEdit>(w, "txtititulo")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(w, "cboidados")->currentText(), "Misto");
}

// The chosen page's button is drawn in its own colour, solid, framed and in bold; the others in theirs.
TEST_F(DiscWindow, TheChosenSideButtonIsPlainlyMarked)
{
    createCatalogue();
    auto *w = openWindow<frmcontrolemidia>();
    w->show();
    // Pixels are grabbed only once the window is shown and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const char *names[] = {"cmdprincipalm", "cmdlocalizarm", "cmdincluirm", "cmdlistam"};
    // A spot of plain background: right of the caption, at mid-height.
    const auto drawn = [&](const char *name) {
        auto *b = child<QPushButton>(w, name);
        const QImage picture = b->grab().toImage();
        // Samples a pixel 12 pixels in from the right edge at mid-height. On a 100×30 button this
        // is (88,15), clear of the caption.
        return QColor(picture.pixel(picture.width() - 12, picture.height() / 2));
    };
    const auto frame = [&](const char *name) {
        auto *b = child<QPushButton>(w, name);
        const QImage picture = b->grab().toImage();
        // Starts from white and keeps the darkest pixel of the top row, scanning only the middle
        // third to skip the corners. For a 90-pixel-wide button, x runs from 30 to 59. The darkest
        // pixel is taken rather than any one pixel because a focus frame may be dotted.
        QColor darkest(Qt::white);  // along the top edge (dotted on the button with the focus)
        for (int x = picture.width() / 3; x < 2 * picture.width() / 3; ++x)
            if (qGray(picture.pixel(x, 0)) < qGray(darkest.rgb()))
                darkest = QColor(picture.pixel(x, 0));
        return darkest;
    };
    for (int chosen = 0; chosen < 4; ++chosen) {
        SCOPED_TRACE(names[chosen]);
        QTest::mouseClick(child<QPushButton>(w, names[chosen]), Qt::LeftButton);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[i]);
            // Only the button just clicked shows the chosen colour and bold font. Every other
            // button goes back to the plain colour.
            EXPECT_EQ(drawn(names[i]), i == chosen ? QColor(255, 224, 192) : QColor(255, 255, 192));
            EXPECT_EQ(QFontInfo(child<QPushButton>(w, names[i])->font()).bold(), i == chosen);
            if (i != chosen) {
                // Gray levels run from 0 to 255. Every other button's frame must be at least 61
                // levels lighter than the chosen one's.
                EXPECT_GT(qGray(frame(names[i]).rgb()) - qGray(frame(names[chosen]).rgb()), 60)
                    << "the chosen button's frame is plainly darker";
            }
        }
    }
}

TEST_F(DiscWindow, AnyFolderCanBeChosenAsTheDisc)
{
    auto *w = openWindow<frmcontrolemidia>();
    auto *drive = child<QComboBox>(w, "driverlocal");
    auto *button = child<QPushButton>(w, "cmdpasta");
    // The "..." button carries a menu, and its first action is the folder choice.
    ASSERT_TRUE(button->menu());
    EXPECT_EQ(button->menu()->actions().value(0), child<QAction>(w, "mnupasta"));
    // "..." -> "Uma pasta...": the folder picker starts at the chosen drive.
    chooseFolder(dialogs, w, "/mnt/imagem");
    // Exactly one folder picker is recorded. It opens on the drive chosen at that moment,
    // /media/cdrom.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, "folder");
    EXPECT_EQ(dialogs.last().title, "Selecione o local");
    EXPECT_EQ(dialogs.last().text, "/media/cdrom");
    EXPECT_EQ(chosenRoot(w), "/mnt/imagem");
    // The chosen folder is added as a third entry after the two drives.
    EXPECT_EQ(drive->count(), 3);
    // The picker now starts at the previously chosen folder. Choosing a path that is already
    // listed selects that entry (index 0) instead of adding a fourth.
    chooseFolder(dialogs, w, "/media/cdrom");
    EXPECT_EQ(dialogs.last().text, "/mnt/imagem");
    EXPECT_EQ(drive->count(), 3);
    EXPECT_EQ(drive->currentIndex(), 0);
    // A cancelled picker leaves the choice as it was.
    child<QAction>(w, "mnupasta")->trigger();
    EXPECT_EQ(dialogs.calls().size(), 3u);
    EXPECT_EQ(chosenRoot(w), "/media/cdrom");
    EXPECT_EQ(drive->count(), 3);
}

TEST_F(DiscWindow, ListModelsPassTheModelTester)
{
    auto *w = openWindow<frmcontrolemidia>();
    // In Fatal mode any inconsistency the tester detects while the row is appended stops the test
    // at once.
    QAbstractItemModelTester tester(w->includeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->includeModel()->appendTexts({"a.mp3", "0,00 MB", "Arquivo MP3", "/media/cdrom/a.mp3"}, 1);
    EXPECT_EQ(w->includeModel()->rowCount(), 1);
    // Each appended row carries a decoration in its first column.
    EXPECT_FALSE(w->includeModel()->data(w->includeModel()->index(0, 0), Qt::DecorationRole).isNull());
}

TEST_F(DiscWindow, TextBoxesStopAt250CharactersAndDropDownsDoNot)
{
    auto *w = openWindow<frmcontrolemidia>();
    auto *e = openWindow<frmeditar>();
    // Every box must cut 300 characters down to the 250 limit, in both the window and the editor.
    const QString longText(300, u'a');
    for (QLineEdit *box : {child<QLineEdit>(w, "txtititulo"), child<QLineEdit>(w, "txticomentario"),
                           child<QLineEdit>(w, "txtlnome"), child<QLineEdit>(w, "txtltitulo"),
                           child<QLineEdit>(w, "txtlcomentarios"), e->txtantigo, e->txttitulo, e->txtcomentario}) {
        box->setText(longText);
        EXPECT_EQ(box->text().size(), 250) << box->objectName().toStdString();
    }
    // The data-type drop-downs have no length limit of their own.
    for (QComboBox *combo : {child<QComboBox>(w, "cboidados"), child<QComboBox>(w, "cboldados"), e->cbodados}) {
        // Unlike the line edits, the editable drop-downs keep all 300 characters.
        combo->setEditText(longText);
        EXPECT_EQ(combo->currentText(), longText) << combo->objectName().toStdString();
    }
}

TEST_F(DiscWindow, PanelFieldsKeepTheirColourWithTheFocus)
{
    // Only the editors and the calculator colour the field that has the focus.
    auto *w = openWindow<frmcontrolemidia>();
    for (QWidget *field :
         std::initializer_list<QWidget *>{child<QLineEdit>(w, "txtititulo"), child<QLineEdit>(w, "txticomentario"),
                                          child<QComboBox>(w, "cboidados")->lineEdit(), child<QLineEdit>(w, "txtlnome"),
                                          child<QLineEdit>(w, "txtltitulo"), child<QLineEdit>(w, "txtlcomentarios"),
                                          child<QComboBox>(w, "cboldados")->lineEdit()}) {
        const QColor before = field->palette().color(QPalette::Base);
        // A synthetic FocusIn is sent straight to each field, so no window activation is needed.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
        EXPECT_EQ(field->palette().color(QPalette::Base), before) << field->objectName().toStdString();
        // Besides staying unchanged, the base colour must not be the pale yellow 255,255,192 used
        // for the side buttons.
        EXPECT_NE(field->palette().color(QPalette::Base), QColor(255, 255, 192));
    }
}

TEST_F(DiscWindow, FieldLabelsOfEachPanelAndOfTheEditor)
{
    auto *w = openWindow<frmcontrolemidia>();
    auto *e = openWindow<frmeditar>();
    // Collects labels at any depth under the given widget, nested frames included.
    auto labels = [](QWidget *panel) {
        QStringList out;
        for (QLabel *l : panel->findChildren<QLabel *>())
            out << l->text();
        return out;
    };
    const std::pair<QWidget *, QStringList> cases[] = {
        {child<QFrame>(w, "picincluir"), {"Selecione o local:", "Título do CD:", "Comentários:", "Tipo de dados:"}},
        {child<QFrame>(w, "piclista"), {"Lista de cd/dvd", "Lista de arquivos no cd/dvd escolhido"}},
        {child<QFrame>(w, "piclocalizar"),
         {"Nome do arquivo:", "Título do CD:", "Comentários:", "Tipo de dados:", "Resultado da busca:"}},
        {e, {"Titulo antigo:", "Título do CD:", "Comentários:", "Tipo de dados:"}},
    };
    // Only the presence of each expected label is checked, so extra labels or a different order do
    // not fail.
    for (const auto &[panel, expected] : cases) {
        const QStringList shown = labels(panel);
        for (const QString &label : expected)
            EXPECT_TRUE(shown.contains(label)) << panel->objectName().toStdString() << ": " << label.toStdString();
    }
    EXPECT_EQ(e->txtantigo->toolTip(), "Título do cd/dvd");
    EXPECT_EQ(e->txttitulo->toolTip(), "Título do cd/dvd");
    EXPECT_EQ(e->lbltop->text(),
              "Para editar os dados do cd/dvd XXXX, digite os novos dados e clique em Salvar Alterações, "
              "todos as informações do cd/dvd serão modificadas.");
    // The editor's data-type box starts on "Misto" and lists the same five items as the window's
    // boxes.
    EXPECT_EQ(e->cbodados->currentText(), "Misto");
    QStringList items;
    for (int i = 0; i < e->cbodados->count(); ++i)
        items << e->cbodados->itemText(i);
    EXPECT_EQ(items, QStringList({"Programas", "Backup", "Músicas", "VideoClips", "Misto"}));
}
