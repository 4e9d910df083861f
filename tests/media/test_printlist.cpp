// "Imprimir lista" of the media list window, on the recording device.
#include "support/recordingprinter.h"
#include "common/frmcarregando.h"
#include "common/windows.h"
#include "media/frmcd.h"
#include "mediafixture.h"
#include "output/listprintout.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace zel;
using namespace zel::printing;
using namespace zel::test;

namespace {

class MediaPrint : public MediaTest, protected RecordingPrinter {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        setDialogs(&dialogs);
        recordOn();
    }
    // The texts printed at the title's tab stop (x = 0) of the row lines, in order.
    QStringList printedTitles() const
    {
        QStringList out;
        for (const PrintedText &t : rec.texts) {
            if (t.text == QStringLiteral("Estatísticas"))
                break;
            if (t.size == 11 && t.x == 0 && !t.bold && t.text != QStringLiteral(" ") &&
                !t.text.startsWith(QStringLiteral("Dist\\grav: ")))
                out << t.text;
        }
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (const PrintedText &t : rec.texts)
            out << t.text;
        return out;
    }
};

TEST_F(MediaPrint, ButtonAndPopupPrintTheListInItsOrder)
{
    addFixture();
    auto *w = openWindow<frmcd>();
    auto *list = w->findChild<QTreeView *>("lstlista");
    const QString total = child<QLabel>(w, "lbltotal")->text();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "button" : "pop-up entry");
        rec = Recording{};
        if (way == 0) {
            auto *button = w->findChild<QPushButton *>("mnuimprimir");
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), QStringLiteral("Imprimir lista"));
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            auto *entry = w->findChild<QAction *>("mnuimprimirpop");
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->text(), QStringLiteral("Imprimir lista"));
            entry->trigger();
        }
        ASSERT_TRUE(rec.ended);
        // The list's order (date of registration), the title under "TÍTULO DO CD/DVD".
        EXPECT_EQ(printedTitles(),
                  (QStringList{"Sticky Fingers", "Ópera do Malandro", "Abbey Road", "Emoções", "Tropa de Elite"}));
        const QStringList texts = allTexts();
        EXPECT_TRUE(texts.contains(QStringLiteral("RELATÓRIO DE CD/DVD/VHS")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Direção: Ruy Guerra")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Dist\\grav: Globo")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Direção: ")));  // a direction of one blank
        EXPECT_TRUE(texts.contains(total));
        EXPECT_EQ(selectedRow(list), 4);
        EXPECT_EQ(existingWindow<frmcarregando>(), nullptr);
        EXPECT_TRUE(dialogs.calls().empty());
    }
}

// While the rows print, events run: the user types into the window's filter and works in another
// window. The printout keeps the list as it stood when it started: no row lost, doubled or mixed.
TEST_F(MediaPrint, WorkingElsewhereWhilePrintingHarmsNothing)
{
    exec("insert into cadcd (\"código\", numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
         "classificacao, idioma, ano, duracao, dist, comentario) "
         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
         "select i, '', '2024-01-01', 'Item ' || substr('0000' || i, -4), 'Artista', 'CD', 'x', 'Rock', 'Dir', "
         "'', '', '', '', 'Dist', '' from n");
    auto *w = openWindow<frmcd>();
    ASSERT_EQ(w->model()->count(), 4000);
    const QString total = child<QLabel>(w, "lbltotal")->text();
    QStringList expected;
    for (int r = 0; r < w->model()->count(); ++r)
        expected << w->model()->text(r, 3);
    auto *filter = w->findChild<QLineEdit *>("txtFiltro");

    // Another window, in use meanwhile.
    auto *other = new QWidget;
    other->setAttribute(Qt::WA_DeleteOnClose);
    auto *otherField = new QLineEdit(other);
    other->show();

    int ticks = 0;
    bool progressSeen = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!printoutRunning())
            return;
        if (frmcarregando *p = existingWindow<frmcarregando>())
            progressSeen = progressSeen || (p->isVisible() && p->windowTitle() == QStringLiteral("Carregando lista"));
        if (ticks == 1)
            QTest::keyClicks(filter, QStringLiteral("Item 00"));  // narrows the window's list
        QTest::keyClicks(otherField, QStringLiteral("a"));
    });
    timer.start();
    w->imprimir();
    timer.stop();

    ASSERT_TRUE(rec.ended);
    EXPECT_GE(ticks, 1);
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(printedTitles(), expected);
    EXPECT_TRUE(allTexts().contains(total));
    // The window took the typing; the other field too.
    EXPECT_EQ(filter->text(), QStringLiteral("Item 00"));
    EXPECT_LT(w->model()->count(), 4000);
    EXPECT_FALSE(otherField->text().isEmpty());
    EXPECT_EQ(existingWindow<frmcarregando>(), nullptr);
    EXPECT_TRUE(dialogs.calls().empty());
}

}  // namespace
