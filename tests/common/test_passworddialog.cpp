// The password field of the Dialogs seam: a modal dialog with the prompt, a hidden text field, OK and
// "Cancelar"; it answers the typed text, or an empty text when cancelled.
#include "common/dialogs.h"
#include "common/passworddialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zel;

namespace {

// Asks through the program's own dialogs; act plays the person once the field is on screen.
QString askPassword(const std::function<void(PasswordDialog *)> &act)
{
    setDialogs(nullptr);
    QTimer::singleShot(0, [act] {
        auto *box = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        act(box);
        if (box->isVisible())
            box->reject();  // the test failed: do not hang
    });
    return dialogs().password(nullptr, QStringLiteral("Senha do servidor"), QStringLiteral("Digite a senha:"));
}

}  // namespace

TEST(PasswordField, TypedTextIsHiddenAndAnsweredWithOk)
{
    const QString answer = askPassword([](PasswordDialog *box) {
        EXPECT_EQ(box->windowTitle(), "Senha do servidor");
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->lblsenha->text(), "Digite a senha:");
        auto *field = box->findChild<QLineEdit *>("txtsenha");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(box->cmdcancelar->text(), "Cancelar");
        EXPECT_FALSE(box->cmdok->isEnabled());
        QTest::keyClicks(field, "s3nh@ Z");
        EXPECT_TRUE(box->cmdok->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(answer, "s3nh@ Z");
}

TEST(PasswordField, CancelAnswersNothing)
{
    const QString typedThenCancelled = askPassword([](PasswordDialog *box) {
        QTest::keyClicks(box->txtsenha, "abc");
        QTest::mouseClick(box->cmdcancelar, Qt::LeftButton);
    });
    EXPECT_EQ(typedThenCancelled, "");
    const QString escaped = askPassword([](PasswordDialog *box) {
        QTest::keyClicks(box->txtsenha, "abc");
        QTest::keyClick(box->txtsenha, Qt::Key_Escape);
    });
    EXPECT_EQ(escaped, "");
}

// A catalogue's password is asked with "Lembrar neste computador": unticked at first, reached by Tab from the
// field and ticked with the space bar; its state is answered with the password, never when cancelled.
TEST(PasswordField, TheRememberBoxIsAnsweredWithThePassword)
{
    const struct {
        const char *what;
        bool tick, accept;
        QString password;
        bool remember;
    } cases[] = {{"ticked", true, true, "segredo", true},
                 {"not ticked", false, true, "segredo", false},
                 {"ticked, then cancelled", true, false, "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setDialogs(nullptr);
        bool remember = !c.remember;
        QTimer::singleShot(0, [&c] {
            auto *box = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            ASSERT_TRUE(box->chklembrar);
            EXPECT_EQ(box->chklembrar->objectName(), "chklembrar");
            EXPECT_EQ(box->chklembrar->text(), "Lembrar neste computador");
            EXPECT_FALSE(box->chklembrar->isChecked());
            QTest::keyClicks(box->txtsenha, "segredo");
            if (c.tick) {
                QTest::keyClick(box->txtsenha, Qt::Key_Tab);
                EXPECT_TRUE(box->chklembrar->hasFocus());
                QTest::keyClick(box->chklembrar, Qt::Key_Space);
                EXPECT_TRUE(box->chklembrar->isChecked());
            }
            QTest::mouseClick(c.accept ? box->cmdok : box->cmdcancelar, Qt::LeftButton);
            if (box->isVisible())
                box->reject();
        });
        const QString answer = dialogs().password(nullptr, "Senha do banco de dados", "Digite a senha:", &remember);
        EXPECT_EQ(answer, c.password);
        EXPECT_EQ(remember, c.remember);
    }
}

// Without the remember answer asked for, the field has no box.
TEST(PasswordField, NoRememberBoxUnlessAsked)
{
    const QString answer = askPassword([](PasswordDialog *box) {
        EXPECT_EQ(box->chklembrar, nullptr);
        EXPECT_EQ(box->findChild<QCheckBox *>(), nullptr);
        QTest::keyClicks(box->txtsenha, "x");
        QTest::keyClick(box->txtsenha, Qt::Key_Return);
    });
    EXPECT_EQ(answer, "x");
}
