#pragma once
// zelmora-cli: the disc catalogue from the command line, on the same catalogue
// as the program (same location setting, password and rules):
//   catalogar TITULO CAMINHO [--tipo TIPO] [--comentario TEXTO]
//   localizar [--nome T] [--titulo T] [--comentario T] [--tipo T] [--csv]
//   discos
//   exportar TITULO --html ARQUIVO | --txt ARQUIVO
// Exit status: 0 success; 1 refused or failed; 2 wrong use; 3 the catalogue
// cannot be opened. Messages in Portuguese on the error stream.

#include <QStringList>

class QTextStream;

namespace cli {

enum Exit { Ok = 0, Failed = 1, Usage = 2, NoCatalogue = 3 };

// Runs one command (the arguments after the program's name). terminal: the
// error stream is a terminal, so a progress line is drawn there.
int run(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal = false);

// Asks a running catalogar to stop while it reads the disc (Ctrl+C); safe in a
// signal handler. The writing, once begun, runs to its end.
void requestStop();

}  // namespace cli
