#pragma once
// The command lines of zelmora, zelmora-cli and zelmora-criar-banco, read by QCommandLineParser under the
// rules they keep. Qt reads every word and tells what it could not read all at once, in English; ours stop
// at the first word they cannot read and name it as typed (the caller says it in Portuguese), and answer
// a help asked for before it. A short form is one exact word ("-h"), never letters run together.

#include <QCommandLineParser>
#include <QHash>
#include <QList>
#include <QStringList>

namespace zel {

// An option: --name, or, with a value name, --name VALUE and --name=VALUE (the last one given counts).
// Each short form is that exact word read as --name.
struct CommandOption {
    QString name;
    QString valueName = {};
    QStringList shortForms = {};
};

// How a command line is read.
struct CommandRules {
    // Options that end the reading where they stand (the help, the version): the words after them are
    // not read.
    QStringList finalOptions = {};
    // "--" ends the options and "-" is an argument; without it, both are words that cannot be read.
    bool optionsEnd = true;
    // A word that cannot be read is left out and the reading goes on; otherwise the reading stops at it.
    bool skipUnreadable = false;
    // An argument after this many non-empty ones cannot be read (an empty one stands for none given);
    // -1: any number.
    int maxArguments = -1;
};

class CommandParser {
public:
    CommandParser(const QList<CommandOption> &options, CommandRules rules = {});

    enum class Outcome { Read, Final, Unreadable };
    Outcome parse(const QStringList &args);

    // After Final: the option that ended the reading.
    QString finalOption() const { return m_final; }
    // After Unreadable: the word, as typed, and whether it is an option whose value is missing.
    QString unreadable() const { return m_unreadable; }
    bool missingValue() const { return m_missingValue; }

    // What was read (up to the word that ended the reading).
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList arguments() const { return m_parser.positionalArguments(); }

private:
    QCommandLineParser m_parser;
    CommandRules m_rules;
    QHash<QString, QString> m_shortForms;  // "-h" -> "--help"
    QString m_final;
    QString m_unreadable;
    bool m_missingValue = false;
};

}  // namespace zel
