#pragma once
// The parts every list printout shares: page header with page number, the
// closing lines, the page break before a closing block. They draw on the
// device of the printout in progress (zel::printing::printer()).
//
// A printout runs through zel::printing::runPrintout(): it opens the device
// (or learns the user cancelled the PDF file), makes it the one the module
// draws on, runs the body, ends the document, and on any failure gives up the
// document and shows the printer error box.

#include "output/printdevice.h"

#include <QString>

#include <functional>

namespace modimpressao {

// Page counter of the printout in progress: each printout sets it to 0, each page header adds 1.
extern double pagina;
// The title printed in each page header.
extern QString tituloRelatorio;

// The page header of the media lists: page number at the foot, title, media headings.
void cabecalhoCD();
// The same with the book headings.
void cabecalhoLivro();
// The same with headings of the caller's own, each at its tab stop.
void cabecalhoColunas(std::span<const zel::printing::PrintDevice::Cell> headings);
// The page-number line near the foot of the page; the position returns to where it was.
void numeroPagina();
// The y of the page-number line (H - 400): rows end above it.
double linhaNumeroPagina();
// Before a row `altura` twips tall: a new page with `cabecalho` when the position reached `limite`,
// or when the row would run into the page-number line (unless it is the first of its page).
void quebraLinha(double limite, double altura, void (*cabecalho)());
// The four closing lines of a printout (dates in the program's locale, QLocale()).
void rodape();
// A new page when no more than 2500 twips remain below the position.
void quebraPagina();

}  // namespace modimpressao

namespace zel::printing {

// The box shown when a printout fails.
QString printErrorText();

// The device of the printout in progress. Throws PrintError when none runs.
PrintDevice &printer();

// Whether a printout is running (a second one is not started meanwhile).
bool printoutRunning();

struct PrintoutOptions {
    // Runs after the printout, printed or not (closes a progress window).
    std::function<void()> cleanup;
    // The failure box: critical icon, title "Erro", this text.
    QString errorText = printErrorText();
};

// Runs one printout: opens the device (openDevice), runs body, ends the document. Any failure
// (PrintError, a database error, anything thrown) gives the document up, runs cleanup and shows
// the failure box. Returns true when the document was ended; false when it failed, when the user
// cancelled the PDF file, or when another printout is running.
bool runPrintout(QWidget *parent, const std::function<void(PrintDevice &)> &body, const PrintoutOptions &options = {});

}  // namespace zel::printing
