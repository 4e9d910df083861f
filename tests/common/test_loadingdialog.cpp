// The loading dialog's scope guard: shown with its texts, closed on every way out.
#include "common/frmcarregando.h"
#include "common/windows.h"
#include "support/testenv.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace zel;
using zel::test::AppTest;

namespace {

class LoadingGuard : public AppTest {};

const QString kInitialText = QStringLiteral(
    "O software está carregando a lista de pastas e subpastas do cd-rom, por favor aguarde, este processo pode "
    "demorar dependendo da quantidade de arquivos no cd-rom ...");

// Leaves its scope the ways an operation does: to its end, by an early return, or by an exception.
enum class Way { End, EarlyReturn, Exception };

// Opens a guard with a title and a text and records the dialog that is on screen before any way
// out, so the test can read that dialog after the guard's destructor has run.
void operation(Way way, frmcarregando **seen)
{
    // The guard's lifetime is this function's scope, so its destructor runs at the end, at the
    // early return and while the exception unwinds.
    LoadingDialog shown(QStringLiteral("Título"), QStringLiteral("Texto"));
    *seen = existingWindow<frmcarregando>();
    if (way == Way::EarlyReturn)
        return;
    if (way == Way::Exception)
        throw std::runtime_error("falhou");
}

}  // namespace

TEST_F(LoadingGuard, ShowsItsTextsAndClosesOnEveryWayOut)
{
    for (Way way : {Way::End, Way::EarlyReturn, Way::Exception}) {
        SCOPED_TRACE(int(way));
        // Reset on each pass so that ASSERT_TRUE proves this pass's lookup found a window, not an
        // earlier one.
        frmcarregando *seen = nullptr;
        if (way == Way::Exception)
            EXPECT_THROW(operation(way, &seen), std::runtime_error);
        else
            operation(way, &seen);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->windowTitle(), "Título");
        EXPECT_EQ(seen->lbltexto->text(), "Texto");
        // The closed dialog is still read here: it is hidden, and existingWindow no longer finds
        // it.
        EXPECT_FALSE(seen->isVisible());
        EXPECT_FALSE(existingWindow<frmcarregando>());
    }
}

TEST_F(LoadingGuard, AsLeftKeepsTheOpenDialogsTextsAndAsCreatedStartsAnew)
{
    // A dialog opened by someone else before the guard, carrying its own text.
    auto *open = openWindow<frmcarregando>();
    open->lbltexto->setText(QStringLiteral("do outro"));
    {
        // The default opening takes over the dialog already on screen instead of creating one, and
        // leaves its text alone.
        LoadingDialog shown;
        EXPECT_EQ(shown.dialog(), open);
        EXPECT_EQ(open->lbltexto->text(), "do outro");
    }
    EXPECT_FALSE(existingWindow<frmcarregando>()) << "the guard closes the dialog it showed";

    auto *left = openWindow<frmcarregando>();
    left->lbltexto->setText(QStringLiteral("do outro"));
    // AsCreated replaces what the left dialog showed with the initial title, kInitialText and a
    // visible "Cancelar".
    LoadingDialog fresh(LoadingDialog::Opening::AsCreated);
    ASSERT_TRUE(fresh.dialog());
    EXPECT_EQ(fresh.dialog()->windowTitle(), "Carregando lista");
    EXPECT_EQ(fresh.dialog()->lbltexto->text(), kInitialText);
    EXPECT_TRUE(fresh.dialog()->cmdcancelar->isVisible());
}

TEST_F(LoadingGuard, CloseBeforeAMessageAndADialogCancelledMeanwhile)
{
    {
        LoadingDialog shown;
        // After close() the guard holds no dialog, so its destructor has nothing left to close.
        shown.close();  // as before a message box
        EXPECT_FALSE(shown.dialog());
        EXPECT_FALSE(existingWindow<frmcarregando>());
    }
    // "Cancelar" closes the guard's dialog; the one another operation opens afterwards stays.
    frmcarregando *other = nullptr;
    {
        LoadingDialog shown;
        // The click sets the shared cancelado flag and makes the guard let go of its dialog.
        // Because of that, the dialog opened just after survives the guard's scope.
        QTest::mouseClick(shown.dialog()->cmdcancelar, Qt::LeftButton);
        EXPECT_TRUE(cancelado);
        EXPECT_FALSE(shown.dialog());
        other = openWindow<frmcarregando>();
    }
    EXPECT_EQ(existingWindow<frmcarregando>(), other);
    EXPECT_TRUE(other->isVisible());
    other->close();
    // cancelado is shared state, so it is reset to keep later tests from seeing this cancel.
    cancelado = false;
}
