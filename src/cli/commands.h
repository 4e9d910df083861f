/*
 * Declares the eight commands that cli.cpp's table binds by name. Each pairs a help-text function
 * with a runner that takes the parsed arguments, the output and error streams and the two terminal
 * flags, and returns a cli::Exit status.
 */
#pragma once
// The commands of zelmora-cli, one file each with its help: run(a, out, err, terminal, outTerminal) gives the
// exit status (cli::Exit).

#include <QString>

class QTextStream;

namespace zel {
// Only declared, because the runners take the parser by reference and need no full definition
// here.
class CommandParser;
}

namespace cli {

QString catalogarHelp();
// Every runner's parameters match the Command::run pointer type in cli.cpp's table, so changing
// one signature means changing all eight and that pointer type.
int catalogar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString atualizarHelp();
int atualizar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString localizarHelp();
int localizar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString discosHelp();
int discos(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString exportarHelp();
int exportar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString duplicadosHelp();
int duplicados(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString copiarHelp();
int copiar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
QString senhaHelp();
int senha(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);

}  // namespace cli
