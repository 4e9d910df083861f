#include "common/commandparser.h"

namespace zel {

CommandParser::CommandParser(const QList<CommandOption> &options, CommandRules rules) : m_rules(std::move(rules))
{
    // A single-dash word is read letter by letter and no name is a single letter, so Qt reads none of them;
    // a short form is looked up whole when Qt refuses it.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const CommandOption &o : options) {
        Q_ASSERT(o.name.size() > 1);
        m_parser.addOption(QCommandLineOption(o.name, QString(), o.valueName));
        for (const QString &form : o.shortForms)
            m_shortForms.insert(form, QStringLiteral("--") + o.name);
    }
}

CommandParser::Outcome CommandParser::parse(const QStringList &args)
{
    m_final.clear();
    m_unreadable.clear();
    m_missingValue = false;
    // Qt tells neither where a mistake stands nor what came before it: it is handed one more word at a
    // time, and the first word it (or a rule) refuses is the one that cannot be read.
    QStringList words{QString()};  // Qt takes the program's name first
    bool valueDue = false;  // the word before is an option waiting for its value
    qsizetype arguments = 0, given = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &word = args.at(i);
        const bool isValue = valueDue;
        words << word;
        bool read = m_parser.parse(words);
        if (!read && m_shortForms.contains(word)) {
            words.last() = m_shortForms.value(word);
            read = m_parser.parse(words);
        }
        // An option whose value is the next word is refused until that word comes.
        const bool waiting = !read && m_parser.unknownOptionNames().isEmpty() && !word.contains(QLatin1Char('='));
        valueDue = waiting && i + 1 < args.size();
        if (valueDue)
            continue;
        bool refused = !read;
        if (read && !isValue) {
            const bool dashes = word == QLatin1String("--") || word == QLatin1String("-");
            const bool argument = m_parser.positionalArguments().size() > arguments;
            refused = (dashes && !m_rules.optionsEnd) ||
                      (argument && m_rules.maxArguments >= 0 && given >= m_rules.maxArguments);
            if (argument && !refused) {
                ++arguments;
                given += word.isEmpty() ? 0 : 1;
            }
        }
        if (refused) {
            words.removeLast();
            if (m_rules.skipUnreadable)
                continue;
            m_unreadable = word;
            m_missingValue = waiting;
            m_parser.parse(words);
            return Outcome::Unreadable;
        }
        for (const QString &name : m_rules.finalOptions) {
            if (m_parser.isSet(name)) {
                m_final = name;
                return Outcome::Final;
            }
        }
    }
    m_parser.parse(words);
    return Outcome::Read;
}

}  // namespace zel
