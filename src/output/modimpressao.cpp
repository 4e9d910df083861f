/*
 * Keeps the shared state of list printouts (page counter, report title, where the current page's
 * rows begin) and the helpers that draw on printer(). runPrintout makes a device current only
 * while its body runs, so these helpers throw PrintError outside a printout. A page header adds 1
 * to pagina and records where its rows start; quebraLinha uses that to recognise the first row of
 * a page.
 */
#include "output/modimpressao.h"

#include "common/dialogs.h"
#include "common/shell.h"
#include "output/outputlog.h"

#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <cmath>

namespace modimpressao {

double pagina = 0;
QString tituloRelatorio;

namespace {
// Where the rows of the page in progress begin (the end of its header).
double s_inicioLinhas = 0;
}  // namespace

using zel::printing::printer;

namespace {

// The header's column stops 0, 48, 96 and 118 are not the row stops 0, 44, 88 and 108 used by
// imprimirLista.
void cabecalho(const char *const (&headings)[4])
{
    const zel::printing::PrintDevice::Cell cells[] = {{0, QString::fromUtf8(headings[0])},
                                                      {48, QString::fromUtf8(headings[1])},
                                                      {96, QString::fromUtf8(headings[2])},
                                                      {118, QString::fromUtf8(headings[3])}};
    cabecalhoColunas(cells);
}

}  // namespace

// The page number is drawn first, and numeroPagina returns to y = 20. The title follows bold at 14
// points from stop 30, then the rules and the headings at 10 points. The header leaves the font at
// 10 points, not bold, so callers set their own size afterwards.
void cabecalhoColunas(std::span<const zel::printing::PrintDevice::Cell> headings)
{
    zel::printing::PrintDevice &p = printer();
    pagina += 1;
    p.setY(20);
    p.setBold(true);
    numeroPagina();
    p.setFontSize(14);
    p.tab(30);
    p.printLine(tituloRelatorio);
    p.setBold(false);
    p.setFontSize(10);
    p.fillRule(QLatin1Char('_'));
    p.printRow(p.layoutRow(headings));
    p.setBold(false);
    p.fillRule(QLatin1Char('-'));
    p.endLine();
    s_inicioLinhas = p.y();
}

void cabecalhoCD()
{
    static const char *const headings[4] = {"TÍTULO DO CD/DVD", "ARTISTA/ELENCO", "GÊNERO", "TIPO"};
    cabecalho(headings);
}

void cabecalhoLivro()
{
    static const char *const headings[4] = {"NOME DO LIVRO", "AUTOR", "GÊNERO", "ANO"};
    cabecalho(headings);
}

void numeroPagina()
{
    zel::printing::PrintDevice &p = printer();
    // Saved and restored so that drawing the number near the foot leaves the header's position
    // unchanged.
    const double y = std::round(p.y());
    p.setY(linhaNumeroPagina());
    p.tab(0);
    p.printLine((zel::mainWindowCaption() + QStringLiteral("     -    Página: ")).toUpper() +
                QString::number(pagina, 'f', 0));
    p.setY(y);
}

void rodape()
{
    zel::printing::PrintDevice &p = printer();
    // The program's locale, as in every page it writes (the system's may name no language).
    const QLocale locale;
    const QString lines[4] = {
        QStringLiteral("Gerado ") + locale.toString(QDate::currentDate(), QLocale::LongFormat) +
            QStringLiteral(" às ") + locale.toString(QTime::currentTime(), QLocale::LongFormat),
        QString(),
        QStringLiteral("Zelmora de CD/DVD/VHS e livro - todos os direitos reservados."),
        zel::siteAddress(),
    };
    for (const QString &line : lines) {
        p.tab(0);
        p.printLine(line);
    }
}

// For a page 15000 twips tall this gives 14600.
double linhaNumeroPagina() { return printer().height() - 400; }

void quebraLinha(double limite, double altura, void (*cabecalho)())
{
    zel::printing::PrintDevice &p = printer();
    const bool cheia = p.y() >= limite;
    // A row that wrapped to more lines than usual must not run into the page number; one that
    // cannot fit even a fresh page starts where it is.
    const bool invade = p.y() > s_inicioLinhas && p.y() + altura > linhaNumeroPagina();
    if (cheia || invade) {
        p.newPage();
        cabecalho();
    }
}

void quebraPagina()
{
    zel::printing::PrintDevice &p = printer();
    if (p.y() >= p.height() - 2500)
        p.newPage();
}

}  // namespace modimpressao

namespace zel::printing {

namespace {
PrintDevice *s_current = nullptr;
}  // namespace

QString printErrorText()
{
    return QStringLiteral(
        "Ocorreu um erro ao tentar imprimir, verifique se a impressora está ligada e conectada ao computador");
}

// Throws PrintError when no printout is running.
PrintDevice &printer()
{
    if (!s_current)
        throw PrintError(QStringLiteral("nenhuma impressão em andamento."));
    return *s_current;
}

bool printoutRunning() { return s_current != nullptr; }

bool runPrintout(QWidget *parent, const std::function<void(PrintDevice &)> &body, const PrintoutOptions &options)
{
    // Refused without showing a box while another printout runs.
    if (s_current)
        return false;
    QPointer<QWidget> owner(parent);
    std::unique_ptr<PrintDevice> device;
    bool printed = false;
    try {
        device = openDevice(parent);
        // A null device means the PDF file dialog was cancelled: cleanup runs, no box is shown,
        // and the call returns false. An exception from openDevice goes to the handlers below
        // instead.
        if (!device) {
            if (options.cleanup)
                options.cleanup();
            return false;
        }
        s_current = device.get();
        body(*device);
        device->endDoc();
        printed = true;
    } catch (const std::exception &e) {
        // The box says only that the printout failed; why goes to the log.
        qCWarning(zelOutput).noquote() << "printout failed:" << QString::fromUtf8(e.what());
        if (device)
            device->abort();
    } catch (...) {
        qCWarning(zelOutput) << "printout failed: an exception of an unknown kind";
        if (device)
            device->abort();
    }
    // Cleared on every path before cleanup and the box, so printoutRunning() is already false by
    // then. Resetting the device afterwards lets a device that is still active abandon its
    // document in its destructor.
    s_current = nullptr;
    device.reset();
    if (options.cleanup)
        options.cleanup();
    if (!printed)
        critical(owner.data(), QStringLiteral("Erro"), options.errorText);
    return printed;
}

}  // namespace zel::printing
