#pragma once
// zelmora-cli: the disc catalogue from the command line, on the same catalogue
// as the program (same location setting, password and rules):
//   catalogar TITULO CAMINHO [--tipo TIPO] [--comentario TEXTO]
//   atualizar TITULO CAMINHO [--sim]
//   localizar [--nome T] [--titulo T] [--comentario T] [--tipo T] [--csv]
//   discos
//   exportar TITULO --html ARQUIVO | --txt ARQUIVO
//   duplicados [--csv]
//   copiar ORIGEM DESTINO
// Exit status: 0 success; 1 refused or failed; 2 wrong use; 3 the catalogue
// cannot be opened; 4 a disc catalogued (or compared, updated) without what could not be read.
// Messages in Portuguese on the error stream.

#include <QStringList>

class QTextStream;

namespace cli {

enum Exit { Ok = 0, Failed = 1, Usage = 2, NoCatalogue = 3, Partial = 4 };

// Runs one command (the arguments after the program's name). terminal: the
// error stream is a terminal, so a progress line is drawn there; outTerminal:
// the output is one, so control characters of stored names are shown, not sent.
int run(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal = false, bool outTerminal = false);

// Asks a running catalogar or atualizar to stop (Ctrl+C, the terminal closed, SIGTERM); safe
// in a signal handler. A stop during the reading stores nothing; during the
// writing, what was stored is removed before the command ends (an update stores nothing).
void requestStop();
// Forgets a stop asked for (a run in the same process, after the one it stopped).
void resetStop();

}  // namespace cli
