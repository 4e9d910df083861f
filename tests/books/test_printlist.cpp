// "Imprimir lista" of the book list window, on the recording device.
#include "support/recordingprinter.h"
#include "books/frmlivros.h"
#include "bookfixture.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "output/printdevice.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace zel;
using namespace zel::printing;
using namespace zel::test;

namespace {

// Adds RecordingPrinter to the book fixture, so that what "Imprimir lista" prints is collected in
// rec and each test reads it back from there.
class BookPrint : public BookTest, protected RecordingPrinter {
protected:
    void SetUp() override
    {
        // The base setup runs first. Message boxes are then sent to dialogs, so the check that
        // none was shown also covers the print run, and only after that does recording start.
        BookTest::SetUp();
        setDialogs(&dialogs);
        recordOn();
    }
};

TEST_F(BookPrint, ButtonAndPopupPrintTheBooks)
{
    addFixture();
    auto *w = openWindow<frmlivros>();
    // Both routes run on the same open window. rec is reset at the start of each pass, so the
    // second pass cannot succeed on texts recorded by the first.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "button" : "pop-up entry");
        rec = Recording{};
        if (way == 0) {
            QTest::mouseClick(w->findChild<QPushButton *>("mnuimprimir"), Qt::LeftButton);
        } else {
            auto *entry = w->findChild<QAction *>("mnuimpimirpop");
            ASSERT_TRUE(entry);
            entry->trigger();
        }
        // The job must have reached its end before the printed texts are read.
        ASSERT_TRUE(rec.ended);
        QStringList texts;
        for (const PrintedText &t : rec.texts)
            texts << t.text;
        EXPECT_TRUE(texts.contains(QStringLiteral("RELATÓRIO DE LIVROS")));
        EXPECT_TRUE(texts.contains(QStringLiteral("NOME DO LIVRO")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Grande Sertão: Veredas")));
        EXPECT_TRUE(texts.contains(QStringLiteral("ISBN: ")));  // a single blank prints the label alone
        EXPECT_TRUE(texts.contains(QStringLiteral("ISBN: 978-85")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Editora: Ática")));
        EXPECT_TRUE(texts.contains(child<QLabel>(w, "lbltotal")->text()));
        // After printing, the selection rests on row index 3, the last of the four fixture books.
        EXPECT_EQ(selectedRow(w->findChild<QTreeView *>("lstlista")), 3);
        EXPECT_TRUE(dialogs.calls().empty());
    }
}

}  // namespace
