// The interest and discount window: captions, typing rules, focus and the messages.
#include "tools/frmjurosdesconto.h"
#include "app/openers.h"
#include "common/windows.h"
#include "support/testenv.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;

namespace {

// Background every input shows while it has the focus; the focus tests compare against it exactly.
const QColor kYellow(255, 255, 192);

// Reads the Base role of the widget's own palette; the focus tests rely on the window setting its
// colours there.
QColor background(QWidget *w) { return w->palette().color(QPalette::Base); }

}  // namespace

// Each test gets a freshly opened calculator window and the fields it drives, looked up by object
// name so a renamed control makes setup fail instead of a null dereference later.
class Calculadora : public AppTest {
protected:
    void SetUp() override
    {
        // The base setup runs first so the application environment exists before the window is
        // opened.
        AppTest::SetUp();
        open::interestCalculator();
        // The opener does not return the window; it is fetched back from the open windows.
        w = existingWindow<frmjurosdesconto>();
        ASSERT_TRUE(w);
        cbo = w->findChild<QComboBox *>("cboorigem");
        total = w->findChild<QLineEdit *>("txttotal");
        porcentagem = w->findChild<QLineEdit *>("txtporcentagem");
        resultado = w->findChild<QLineEdit *>("txtresultado");
        novovalor = w->findChild<QLineEdit *>("txtnovovalor");
        calcular = w->findChild<QPushButton *>("cmdcalcular");
        // A fatal assertion here stops setup, so no test body runs with a null field.
        ASSERT_TRUE(cbo && total && porcentagem && resultado && novovalor && calcular);
    }

    // Types the inputs, chooses the operation and presses "Calcular".
    void run(const QString &amount, const QString &percentage, const QString &operation = QStringLiteral("Juros"))
    {
        total->setText(amount);
        porcentagem->setText(percentage);
        // The operation is picked by its visible text, so the string must match an item exactly,
        // e.g. "Juros" or "Desconto".
        cbo->setCurrentIndex(cbo->findText(operation));
        QTest::mouseClick(calcular, Qt::LeftButton);
    }

    // Focus only lands in an active window, so tests that check hasFocus or focus colours call
    // this first and fail early if the window never activates.
    void activate()
    {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    frmjurosdesconto *w = nullptr;
    QComboBox *cbo = nullptr;
    QLineEdit *total = nullptr, *porcentagem = nullptr, *resultado = nullptr, *novovalor = nullptr;
    QPushButton *calcular = nullptr;
};

// The state right after opening, before any input.
TEST_F(Calculadora, DesignState)
{
    EXPECT_EQ(w->objectName(), "frmjurosdesconto");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Calculo de juros e descontos"));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Juros"));
    ASSERT_EQ(cbo->count(), 2);
    EXPECT_EQ(cbo->itemText(1), QStringLiteral("Desconto"));
    EXPECT_EQ(cbo->toolTip(), QStringLiteral("Selecione a tipo de operação juros/desconto"));
    EXPECT_EQ(child<QLabel>(w, "lbltipo")->text(), QStringLiteral("Juros:"));
    EXPECT_EQ(child<QLabel>(w, "lblporcentagem")->text(), QStringLiteral("Total de juros:"));
    EXPECT_EQ(child<QLabel>(w, "lblnovovalor")->text(), QStringLiteral("Novo valor:"));
    EXPECT_EQ(calcular->text(), QStringLiteral("Calcular"));
    EXPECT_TRUE(total->text().isEmpty() && porcentagem->text().isEmpty());
    EXPECT_TRUE(resultado->isReadOnly() && novovalor->isReadOnly());
    // The two fixed captions are looked for among every label's text, without relying on object
    // names.
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Tipo de operação:")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Valor total:")));

    // Opening again must hand back the same window rather than a second one.
    open::interestCalculator();
    EXPECT_EQ(existingWindow<frmjurosdesconto>(), w) << "one window, reused";
}

TEST_F(Calculadora, LabelsFollowTheOperationAtOnce)
{
    run(QStringLiteral("1000"), QStringLiteral("10"));
    EXPECT_EQ(resultado->text(), QStringLiteral("R$ 100"));
    EXPECT_EQ(novovalor->text(), QStringLiteral("R$ 1100"));

    // Switching the operation relabels at once, without a click, but the figures from the last
    // calculation stay until Calcular is pressed again.
    cbo->setCurrentIndex(1);
    EXPECT_EQ(w->lbltipo->text(), QStringLiteral("Desconto:"));
    EXPECT_EQ(w->lblporcentagem->text(), QStringLiteral("Total de desconto:"));
    EXPECT_EQ(novovalor->text(), QStringLiteral("R$ 1100")) << "results shown are kept";
    QTest::mouseClick(calcular, Qt::LeftButton);
    // 1000 less 10% of 1000 gives 900; the earlier 1100 was for Juros.
    EXPECT_EQ(novovalor->text(), QStringLiteral("R$ 900")) << "the operation shown at the click";

    cbo->setCurrentIndex(0);
    EXPECT_EQ(w->lbltipo->text(), QStringLiteral("Juros:"));
    EXPECT_EQ(w->lblporcentagem->text(), QStringLiteral("Total de juros:"));
    // No message box was recorded through the whole sequence.
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Calculadora, Results)
{
    struct Case {
        const char *total, *porcentagem, *operacao, *resultado, *novo;
    };
    // "12,5" yields 12 because the comma ends the number; "" reads as zero; "1.000,50" reads as 1
    // and "&HA" as 10, so the discount is 0.1 and the new value 0.9.
    const std::vector<Case> cases = {
        {"100", "12.5", "Juros", "R$ 12,5", "R$ 112,5"},
        {"100", "12,5", "Juros", "R$ 12", "R$ 112"},
        {"", "10", "Juros", "R$ 0", "R$ 0"},
        {"100", "-10", "Juros", "R$ -10", "R$ 90"},
        {"1.000,50", "&HA", "Desconto", "R$ 0,1", "R$ 0,9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        run(QString::fromUtf8(c.total), QString::fromUtf8(c.porcentagem), QString::fromUtf8(c.operacao));
        EXPECT_EQ(resultado->text(), QString::fromUtf8(c.resultado));
        EXPECT_EQ(novovalor->text(), QString::fromUtf8(c.novo));
    }
    EXPECT_TRUE(dialogs.calls().empty()) << "empty or odd inputs are no failure";
}

TEST_F(Calculadora, OutOfRangeShowsTheMessageAndKeepsWhatWasWritten)
{
    // A small valid run first, so the later failures can be seen leaving its new value in place.
    run(QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_EQ(novovalor->text(), QStringLiteral("R$ 1,01"));

    // The product fits; the new value does not: the result is already shown.
    run(QStringLiteral("922337203685477"), QStringLiteral("1"));
    // 922337203685477 × 1% = 9223372036854.77 fits, but adding it to the amount goes past the
    // largest value the calculation holds, so exactly one message appears.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Valores muito autos para serem calculados!"));
    EXPECT_EQ(resultado->text(), QStringLiteral("R$ 9223372036854,77"));
    // The new value still shows the previous run's 1,01.
    EXPECT_EQ(novovalor->text(), QStringLiteral("R$ 1,01"));

    dialogs.clear();
    // Here the amount itself cannot be read within range, so both fields keep what the previous
    // run wrote.
    run(QStringLiteral("1e400"), QStringLiteral("1"));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Valores muito autos para serem calculados!"));
    EXPECT_EQ(resultado->text(), QStringLiteral("R$ 9223372036854,77")) << "nothing written before the failure";
    // The failure message does not close the window.
    EXPECT_TRUE(w->isVisible());
}

// The operation field must act as a pick list: typed letters and editing keys change neither the
// selection, its text nor the caption.
TEST_F(Calculadora, OperationCannotBeTypedAndEnterMovesOn)
{
    activate();
    cbo->setFocus();
    ASSERT_TRUE(cbo->hasFocus());
    QTest::keyClicks(cbo, QStringLiteral("Desconto"));
    QTest::keyClick(cbo, Qt::Key_Backspace);
    QTest::keyClick(cbo, Qt::Key_Delete);
    QTest::keyClick(cbo, Qt::Key_Space);
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Juros"));
    // The combo has a line edit, so it is editable; its text must still not take the typed keys.
    EXPECT_EQ(cbo->lineEdit()->text(), QStringLiteral("Juros"));
    EXPECT_EQ(w->lbltipo->text(), QStringLiteral("Juros:"));
    EXPECT_TRUE(cbo->hasFocus());

    // An editable QComboBox would normally insert its text as a new item on Enter; the unchanged
    // count shows the key is consumed before that.
    QTest::keyClick(cbo, Qt::Key_Return);
    EXPECT_TRUE(total->hasFocus()) << "Enter moves to the amount";
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Juros")) << "the Enter itself is discarded";
    EXPECT_EQ(cbo->count(), 2);

    // Text is kept as typed, blanks included; blanks are only skipped when the number is read.
    QTest::keyClicks(total, QStringLiteral("1 0"));
    QTest::keyClick(total, Qt::Key_Return);
    EXPECT_TRUE(porcentagem->hasFocus());
    QTest::keyClicks(porcentagem, QStringLiteral("5"));
    // The keypad Enter moves on like Return.
    QTest::keyClick(porcentagem, Qt::Key_Enter);
    EXPECT_TRUE(resultado->hasFocus());
    EXPECT_EQ(total->text(), QStringLiteral("1 0"));
    EXPECT_EQ(porcentagem->text(), QStringLiteral("5"));
}

TEST_F(Calculadora, TabOrderAndFocusColours)
{
    activate();
    cbo->setFocus();
    // Expected focus after each Tab, ending back on the combo so the cycle is closed.
    const std::vector<QWidget *> order = {total, porcentagem, resultado, novovalor, calcular, cbo};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // On an editable combo the focus widget can be its inner line edit, so that case is
        // counted as the combo itself.
        EXPECT_EQ(QApplication::focusWidget() == cbo->lineEdit() ? cbo : QApplication::focusWidget(), next)
            << next->objectName().toStdString();
    }

    // The application palette for this widget gives the colour a field has without focus.
    const QColor normal = QApplication::palette(total).color(QPalette::Base);
    cbo->setFocus();
    EXPECT_EQ(background(cbo), kYellow);
    EXPECT_EQ(background(total), normal);
    total->setFocus();
    EXPECT_EQ(background(total), kYellow);
    EXPECT_EQ(background(cbo), normal);
    EXPECT_EQ(background(porcentagem), normal);
    porcentagem->setFocus();
    EXPECT_EQ(background(porcentagem), kYellow);
    EXPECT_EQ(background(total), normal);
    calcular->setFocus();
    EXPECT_EQ(background(porcentagem), normal) << "losing the focus returns the colour";
}

// Showing and hiding the popup list must not count as the field losing focus; only moving to
// another field restores the normal colour.
TEST_F(Calculadora, OpeningTheOperationListKeepsTheFocusColour)
{
    activate();
    cbo->setFocus();
    ASSERT_EQ(background(cbo), kYellow);
    cbo->showPopup();
    // The popup opens and closes asynchronously, so the test waits for the view's visibility
    // before checking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cbo->view()->isVisible(); }));
    EXPECT_EQ(background(cbo), kYellow) << "the list belongs to the field";
    cbo->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cbo->view()->isVisible(); }));
    EXPECT_EQ(background(cbo), kYellow);
    total->setFocus();
    EXPECT_EQ(background(cbo), QApplication::palette(cbo).color(QPalette::Base));
}
