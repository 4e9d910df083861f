#pragma once
// What the benchmarks share: a fresh catalogue in a temporary program folder,
// timing, generated names, and the bare query of a list window.

#include "common/catalogue.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/settings.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// A temporary program folder with its own settings and (when asked) an empty catalogue.
struct Folder {
    explicit Folder(bool withCatalogue = true)
    {
        zel::initResources();
        zel::setProgramFolder(dir.path());
        zel::settings::setSettingsFile(dir.filePath("settings.ini"));
        path = zel::programFile("dados.mde");
        if (withCatalogue)
            zel::createCatalogue(path, zel::databaseKey());
    }
    QTemporaryDir dir;
    QString path;  // dados.mde
};

inline double ms(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds of the given clock that f() takes.
inline double clockMs(clockid_t clock, const std::function<void()> &f)
{
    timespec a{}, b{};
    clock_gettime(clock, &a);
    f();
    clock_gettime(clock, &b);
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}

// Processor time of the whole process (every thread), in milliseconds.
inline double processCpuMs(const std::function<void()> &f) { return clockMs(CLOCK_PROCESS_CPUTIME_ID, f); }

// Processor time of this thread, in ms: what the work itself costs, whatever else the machine runs.
inline double cpuMs(const std::function<void()> &f) { return clockMs(CLOCK_THREAD_CPUTIME_ID, f); }

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A made-up Portuguese-looking name, the same for the same number.
inline QString name(int n)
{
    static const char *const syllables[] = {"ro", "ma", "be", "ca", "lu", "sa", "di", "ne", "fe", "to",
                                            "ga", "pi", "vi", "zé", "já", "Ân", "ol", "ur", "ba", "te"};
    QString s = QString::fromUtf8(syllables[n % 20]) + QString::fromUtf8(syllables[(n / 20) % 20]) +
                QString::fromUtf8(syllables[(n / 400) % 20]);
    s[0] = s[0].toUpper();
    return s;
}

// The statement a list window runs, stepped to its end with every listed cell read: the baseline.
inline int bareList(const zel::catalogue::Table &table, const std::string &sql, const QString *pattern = nullptr)
{
    modcontrole::abrirbanco();
    zel::Statement st(zel::conexao(), sql.c_str());
    if (pattern)
        st.bind(1, *pattern);
    std::vector<int> cols;
    for (const char *c : table.listColumns())
        cols.push_back(st.column(c));
    int rows = 0;
    volatile size_t bytes = 0;
    while (st.next()) {
        for (int c : cols) {
            int n = 0;
            st.utf8(c, &n);
            bytes = bytes + size_t(n);
        }
        ++rows;
    }
    return rows;
}

// The median of runs of f, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(ms(f));
    return medianOf(v);
}

// Fills arquivos of the catalogue at path with that many files, in one transaction: "Disco 0000" holds the
// first 5,000, the others about 996 each; one file in 100,000 carries the rare word "relatorio-raro" (the
// few-results search). The same rows for the same count.
inline void fillDiscFiles(const QString &path, int files)
{
    zel::Connection c;
    c.open(path, zel::databaseKey());
    zel::Transaction t(c);
    zel::Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                         "comentarios) VALUES (?,?,?,?,?,?,?,?)");
    const char *ext[] = {"mp3", "txt", "jpg", "doc", "htm", "dll", "zip", "avi", "exe", "pdf"};
    const char *kinds[] = {"Programas", "Backup", "Músicas", "VideoClips", "Misto"};
    for (int i = 0; i < files; ++i) {
        const int disc = i < 5000 ? 0 : 1 + (i - 5000) / 996;
        const QByteArray name = (i % 100000 == 7 ? QByteArray("relatorio-raro-") : QByteArray("arquivo ")) +
                                QByteArray::number(i) + "." + ext[i % 10];
        const QByteArray title = "Disco " + QByteArray::number(disc).rightJustified(4, '0');
        st.bind(1, name).bind(2, title).bind(3, "/media/cdrom/pasta " + QByteArray::number(i % 300) + "/" + name);
        st.bind(4, QByteArray::number((i % 5000) / 100.0, 'f', 2).replace('.', ',') + " MB").bind(5, "2020-01-01");
        st.bind(6, QByteArray("Arquivo ") + QByteArray(ext[i % 10]).toUpper()).bind(7, kinds[disc % 5]);
        st.bind(8, "comentário do disco " + QByteArray::number(disc));
        st.run();
        st.reset();
    }
    t.commit();
}

// How fillMedia makes its items.
struct MediaRows {
    // One title in a hundred holds mark-up and characters outside Windows-1252 (the pages' escaping).
    bool oddTitles = false;
    // Content, language, year, length and a short comment the same on every item (the printouts).
    bool uniform = false;
};

// Fills cadcd of the catalogue at path with that many made-up items, every column filled, in one transaction; the
// same items for the same arguments.
inline void fillMedia(const QString &path, int items, MediaRows how = {})
{
    zel::Connection c;
    c.open(path, zel::databaseKey());
    zel::Transaction t(c);
    zel::Statement st(c, "insert into cadcd (numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
                         "classificacao, idioma, ano, duracao, dist, comentario) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const char *tipos[] = {"CD", "DVD", "VHS"};
    const char *conteudos[] = {"FILME", "MÚSICA", "MISTO", "SHOW"};
    const char *idiomas[] = {"Português ", "Inglês ", "Frances ", "Espanhol "};
    for (int i = 0; i < items; ++i) {
        const int r = int((i * 2654435761u) % 1000003u);
        const QString odd = how.oddTitles && i % 100 == 0 ? QStringLiteral(" <Tom & Jerry> 千と千尋 😀") : QString();
        st.bindAll(QString::number(i % 5000) + " ", QDate(2000, 1, 1).addDays(r % 9000),
                   QStringLiteral("Título ") + name(r % 7919) + " " + QString::number(i) + odd,
                   name(r % 3001) + " " + name(r % 101) + " ", tipos[r % 3], how.uniform ? "FILME" : conteudos[r % 4],
                   name(r % 61) + " ", name(r % 701) + " ", "Livre ", how.uniform ? "Português " : idiomas[r % 4],
                   how.uniform ? QStringLiteral("1990 ") : QString::number(1950 + r % 70) + " ",
                   how.uniform ? QStringLiteral("90 min ") : QString::number(30 + r % 120) + " min ",
                   name(r % 211) + " ",
                   (how.uniform ? QStringLiteral("Comentário ") : QStringLiteral("Comentário sobre o item ")) +
                       QString::number(i) + " ");
        st.run();
        st.reset();
    }
    t.commit();
}

}  // namespace bench
