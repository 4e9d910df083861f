#include "cli/cli.h"

#include "data/catalogcopy.h"
#include "common/commandparser.h"
#include "common/dialogs.h"
#include "common/hiddeninput.h"
#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/secret.h"
#include "data/serverdialect.h"
#include "discs/discimage.h"
#include "discs/discstore.h"
#include "discs/discupdate.h"
#include "common/textfield.h"
#include "data/textrules.h"
#include "discs/disctexts.h"
#include "discs/discwalk.h"
#include "discs/discwrite.h"
#include "discs/drives.h"
#include "discs/duplicatelist.h"
#include "discs/fileexports.h"
#include "discs/unfinished.h"
#include "output/exportfile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <climits>
#include <functional>

#include <unistd.h>

namespace cli {
namespace {

using namespace zel::discs;

std::atomic<bool> stopAsked{false};

const QString kProgram = QStringLiteral("zelmora-cli");

QString generalHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli COMANDO [ARGUMENTOS]\n"
        "\n"
        "Catálogo de arquivos em CD e DVD do Zelmora, na linha de comando. Usa o mesmo banco de dados\n"
        "do programa (dados.mde ao lado do programa, ou o local escolhido em \"Banco de dados em rede\")\n"
        "e a mesma senha.\n"
        "\n"
        "Comandos:\n"
        "  catalogar   cataloga os arquivos de uma pasta, unidade ou imagem de cd/dvd (.iso)\n"
        "  atualizar   compara um cd/dvd catalogado com uma pasta, unidade ou imagem e o atualiza\n"
        "  localizar   localiza arquivos catalogados\n"
        "  discos      lista os cd/dvd catalogados com o número de arquivos de cada um\n"
        "  exportar    salva a lista de arquivos de um cd/dvd em HTML ou TXT\n"
        "  duplicados  lista os arquivos guardados mais de uma vez (mesmo nome e tamanho)\n"
        "  copiar      copia um catálogo inteiro entre um arquivo .mde e um servidor PostgreSQL\n"
        "  senha       dá ao banco de dados uma senha própria, troca-a ou volta à senha padrão\n"
        "\n"
        "Use \"zelmora-cli COMANDO --help\" para ver as opções de cada comando.\n"
        "\n"
        "Todo comando aceita --banco LOCAL: usa, só nesta execução, o catálogo em LOCAL (um arquivo\n"
        ".mde ou o endereço de um servidor PostgreSQL, postgresql://usuario@servidor:5432/catalogo)\n"
        "em vez do local escolhido no programa.\n"
        "\n"
        "A senha de um servidor nunca é guardada. Não a escreva no endereço: todos os usuários do\n"
        "computador a veriam (comando ps). Use uma linha em ~/.pgpass, a variável de ambiente PGPASSWORD\n"
        "ou digite-a quando for pedida: se o servidor pedir uma senha e a entrada padrão for um terminal,\n"
        "ela é pedida ali, sem aparecer na tela.\n"
        "\n"
        "Um banco de dados em arquivo com senha própria é aberto com a senha guardada no chaveiro deste\n"
        "computador (\"Lembrar neste computador\" no programa), com a da variável de ambiente\n"
        "ZELMORA_SENHA ou, se a entrada padrão for um terminal, com a senha digitada ali, sem aparecer.\n"
        "\n"
        "Código de saída: 0 sucesso; 1 operação recusada ou com erro; 2 uso incorreto;\n"
        "3 o banco de dados não pôde ser aberto; 4 o cd/dvd foi catalogado, mas pastas ou arquivos\n"
        "dele não puderam ser lidos (listados na saída de erro).\n");
}

QString catalogarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli catalogar TÍTULO CAMINHO [--tipo TIPO] [--comentario TEXTO] [--compactados]\n"
        "\n"
        "Cataloga todos os arquivos de CAMINHO com o título TÍTULO, como o botão \"ADICIONAR CD/DVD\".\n"
        "CAMINHO é uma pasta, o ponto de montagem de um cd/dvd ou uma imagem de cd/dvd (.iso), lida\n"
        "sem ser montada.\n"
        "\n"
        "Opções:\n"
        "  --tipo TIPO          tipo de dados: Programas, Backup, Músicas, VideoClips, Misto ou outro\n"
        "                       texto (padrão: Misto)\n"
        "  --comentario TEXTO   comentários do cd/dvd (padrão: vazio)\n"
        "  --compactados        cataloga também o conteúdo dos arquivos compactados (zip, tar, 7z,\n"
        "                       rar, gz), como a opção \"Incluir o conteúdo de arquivos compactados\"\n"
        "  --help               mostra esta ajuda\n"
        "\n"
        "Recusa um título vazio, um título já cadastrado (maiúsculas e minúsculas não contam) e a\n"
        "unidade do sistema. Caracteres de controle (quebras de linha, tabulações...) do título, do\n"
        "tipo e dos comentários são descartados, como nos campos do programa.\n"
        "\n"
        "O cd/dvd é gravado inteiro ou não é gravado: Ctrl+C, o fechamento do terminal ou um pedido\n"
        "de término (SIGTERM) durante a leitura ou a gravação cancelam, e o que já foi gravado é\n"
        "removido. Se outro computador estiver usando o banco de dados, a gravação aguarda.\n"
        "\n"
        "Código de saída: 0 catalogado; 1 recusado, cancelado ou com erro (nada foi gravado); 3 o banco\n"
        "de dados não pôde ser aberto; 4 catalogado, mas pastas ou arquivos não puderam ser lidos e\n"
        "ficaram fora (listados na saída de erro).\n");
}

QString atualizarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli atualizar TÍTULO CAMINHO [--sim [--forcar]] [--compactados | --sem-compactados]\n"
        "\n"
        "Compara os arquivos catalogados do cd/dvd TÍTULO com os que CAMINHO tem agora, como o botão\n"
        "\"Atualizar cd/dvd\": CAMINHO é lido como \"catalogar\" o lê, e cada arquivo é procurado pelo\n"
        "local dentro do cd/dvd (a pasta em que ele está montado não conta). Mostra quantos são novos,\n"
        "removidos, alterados (outro tamanho ou tipo) e sem alteração.\n"
        "\n"
        "Sem --sim nada é alterado. Com --sim, os arquivos do cd/dvd no banco de dados são substituídos\n"
        "pelos de CAMINHO, de uma só vez: o título, os comentários e o tipo de dados continuam os\n"
        "mesmos, e nenhum outro cd/dvd é tocado. Uma falha, Ctrl+C ou um pedido de término antes do fim\n"
        "da gravação não alteram nada. Se outro computador estiver usando o banco de dados, a gravação\n"
        "aguarda.\n"
        "\n"
        "Pastas, arquivos e arquivos compactados de CAMINHO que não puderam ser lidos não contam como\n"
        "removidos: seus arquivos catalogados são mantidos como estão (\"Não lidos\"). Se o cd/dvd deixar\n"
        "de estar disponível durante a leitura, ou se a maior parte dele não puder ser lida, nada é\n"
        "alterado. Se quase nenhum arquivo catalogado (menos de um décimo) continuar igual, CAMINHO talvez\n"
        "seja outro cd/dvd: --sim só atualiza com --forcar.\n"
        "\n"
        "Opções:\n"
        "  --sim               atualiza o cd/dvd no banco de dados\n"
        "  --forcar            com --sim, atualiza mesmo quando quase nada continua igual\n"
        "  --compactados       lê também o conteúdo dos arquivos compactados, como \"catalogar\" (o\n"
        "                      padrão quando o cd/dvd foi catalogado com esse conteúdo)\n"
        "  --sem-compactados   não lê o conteúdo dos arquivos compactados\n"
        "  --help              mostra esta ajuda\n"
        "\n"
        "Código de saída: 0 comparado (e atualizado, com --sim); 1 recusado, cancelado ou com erro (nada\n"
        "foi alterado); 2 uso incorreto; 3 o banco de dados não pôde ser aberto; 4 como 0, mas pastas ou\n"
        "arquivos de CAMINHO não puderam ser lidos (listados na saída de erro; seus arquivos catalogados\n"
        "foram mantidos).\n");
}

QString localizarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli localizar [--nome T] [--titulo T] [--comentario T] [--tipo T] [--csv]\n"
        "\n"
        "Localiza os arquivos catalogados que contêm todos os textos informados, como o botão\n"
        "\"Localizar\"; maiúsculas e minúsculas não contam, e % e _ valem como curingas (qualquer\n"
        "sequência e qualquer caractere). Sem nenhum critério lista todos os arquivos.\n"
        "\n"
        "Opções:\n"
        "  --nome T         parte do nome do arquivo\n"
        "  --titulo T       parte do título do cd/dvd\n"
        "  --comentario T   parte dos comentários\n"
        "  --tipo T         parte do tipo de dados\n"
        "  --csv            saída em CSV com cabeçalho, em vez de uma linha por arquivo separada por\n"
        "                   tabulações (título, local, nome, tamanho)\n"
        "  --help           mostra esta ajuda\n");
}

QString discosHelp()
{
    return QStringLiteral("Uso: zelmora-cli discos\n"
                          "\n"
                          "Lista os títulos dos cd/dvd catalogados, em ordem alfabética, cada um com o número de\n"
                          "arquivos, separados por uma tabulação. Um cd/dvd cuja gravação não chegou ao fim (o\n"
                          "programa foi interrompido à força no meio dela) tem uma terceira coluna, \"incompleto\":\n"
                          "remova-o no programa ou catalogue-o de novo com o mesmo título, que o substitui.\n"
                          "\n"
                          "Opções:\n"
                          "  --help   mostra esta ajuda\n");
}

QString exportarHelp()
{
    return QStringLiteral("Uso: zelmora-cli exportar TÍTULO --html ARQUIVO | --txt ARQUIVO\n"
                          "\n"
                          "Salva a lista de arquivos do cd/dvd TÍTULO como página HTML ou arquivo de texto, como os\n"
                          "botões \"Salvar lista em HTML\" e \"Salvar lista em TXT\" da lista de cd/dvd.\n"
                          "\n"
                          "Opções:\n"
                          "  --html ARQUIVO   salva em HTML\n"
                          "  --txt ARQUIVO    salva em texto\n"
                          "  --help           mostra esta ajuda\n");
}

QString duplicadosHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli duplicados [--csv]\n"
        "\n"
        "Lista os arquivos catalogados mais de uma vez, como a janela \"Arquivos duplicados\": mesmo nome\n"
        "(maiúsculas e minúsculas não contam) e mesmo tamanho, em cd/dvd diferentes ou duas vezes no\n"
        "mesmo. Os grupos vêm do que mais ocupa espaço com as cópias extras para o que menos ocupa.\n"
        "O tamanho é guardado em MB com duas casas decimais: arquivos pequenos se agrupam só pelo nome.\n"
        "\n"
        "Cada grupo é uma linha (nome, tamanho, cópias, espaço das cópias extras, separados por\n"
        "tabulações) seguida de uma linha por cópia, começando por uma tabulação (título do cd/dvd,\n"
        "local do arquivo); no fim, o total.\n"
        "\n"
        "Opções:\n"
        "  --csv    saída em CSV com cabeçalho, uma linha por cópia (grupo, nome, tamanho, cópias,\n"
        "           espaço das cópias extras, título do cd/dvd, local do arquivo)\n"
        "  --help   mostra esta ajuda\n");
}

QString copiarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli copiar ORIGEM DESTINO [--senha-destino]\n"
        "\n"
        "Copia o catálogo inteiro (itens de cd/dvd/vhs, livros, arquivos de cd/dvd e as listas de\n"
        "artistas, gêneros...) de ORIGEM para DESTINO. Cada um é um arquivo .mde ou o endereço de um\n"
        "servidor PostgreSQL (postgresql://usuario@servidor:5432/catalogo): assim um catálogo em arquivo\n"
        "vai para um servidor, ou o de um servidor é copiado para um arquivo.\n"
        "\n"
        "Um arquivo DESTINO que não existe é criado; um banco de dados no servidor sem tabelas recebe\n"
        "as do catálogo (como faz zelmora-criar-banco). Um DESTINO que já tem itens, livros, arquivos\n"
        "ou nomes nas listas é recusado. A cópia é gravada inteira ou não é gravada, e o número de\n"
        "linhas de cada tabela é conferido no fim.\n"
        "\n"
        "Um arquivo DESTINO criado aqui só pode ser lido pelo seu dono e fica com a senha da ORIGEM (a\n"
        "de um catálogo no servidor é a senha padrão do software, e o comando avisa). Com --senha-destino,\n"
        "ele recebe uma senha própria, da variável de ambiente ZELMORA_SENHA_NOVA ou digitada no\n"
        "terminal (duas vezes), sem aparecer.\n"
        "\n"
        "Opções:\n"
        "  --senha-destino   dá ao arquivo DESTINO uma senha própria\n"
        "  --help            mostra esta ajuda\n"
        "\n"
        "Código de saída: 0 copiado; 1 recusado ou com erro (nada foi gravado); 2 uso incorreto;\n"
        "3 a ORIGEM não pôde ser aberta.\n");
}

QString senhaHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli senha [--padrao]\n"
        "\n"
        "Dá ao banco de dados em arquivo uma senha própria, troca a senha própria por outra ou, com\n"
        "--padrao, volta à senha padrão do software, como \"Ferramentas > Senha do banco de dados\".\n"
        "O arquivo inteiro é regravado com a nova senha; antes é feita uma cópia dele ao lado (nome\n"
        "terminado em .senha-anterior), apagada quando o arquivo regravado passa na verificação. Se\n"
        "algo falhar, o banco de dados continua com a senha anterior.\n"
        "\n"
        "A senha atual (quando o banco de dados tem uma senha própria) vem da variável de ambiente\n"
        "ZELMORA_SENHA e a nova da variável ZELMORA_SENHA_NOVA; sem elas, são pedidas no terminal, sem\n"
        "aparecer (a nova, duas vezes). Uma senha guardada no chaveiro deste computador é trocada pela\n"
        "nova.\n"
        "\n"
        "Opções:\n"
        "  --padrao   volta à senha padrão do software\n"
        "  --help     mostra esta ajuda\n"
        "\n"
        "Ctrl+C ou um sinal de término (SIGTERM) antes da regravação interrompem a troca, e o banco de\n"
        "dados continua com a senha anterior; depois que a regravação começa, ela vai até o fim e a\n"
        "troca é concluída.\n"
        "\n"
        "Código de saída: 0 senha alterada; 1 recusado, interrompido ou com erro (a senha não foi\n"
        "alterada); 2 uso incorreto; 3 o banco de dados não pôde ser aberto.\n");
}

// How the password of a catalogue file with its own one can be given, for the message of a failed open.
QString passwordWays()
{
    return QStringLiteral(
        "Informe a senha do banco de dados de uma destas formas: guarde-a no chaveiro deste computador (marque "
        "\"Lembrar neste computador\" ao digitá-la no programa), defina a variável de ambiente ZELMORA_SENHA, ou "
        "execute o comando em um terminal para digitá-la.");
}

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

// A password typed on the terminal without echo; empty when it is not one or the input ended.
QByteArray typedPassword(QTextStream &err, const QString &prompt)
{
    if (!stdinIsTerminal())
        return {};
    return zel::readHiddenLine(STDIN_FILENO, err, prompt + u' ').value_or(QByteArray());
}

// Who gives the password of a catalogue file that neither the default one nor the keyring opens: the
// variable ZELMORA_SENHA first, then the terminal when standard input is one.
class FilePasswords {
public:
    explicit FilePasswords(QTextStream &err) : m_err(err)
    {
        zel::setCataloguePasswordAsker([this](const QString &path, bool refusedBefore) {
            ++m_asked;
            const QByteArray variable = qgetenv("ZELMORA_SENHA");
            if (!variable.isEmpty() && m_asked == 1)
                return zel::CataloguePassword{variable, false};
            if (!variable.isEmpty() && m_asked == 2 && refusedBefore) {
                m_variableWrong = true;
                if (stdinIsTerminal())
                    m_err << variableWrongText() << Qt::endl;
            }
            // A password typed after the variable's was refused is asked for as the first one.
            const bool typedWrong = refusedBefore && m_asked > (variable.isEmpty() ? 1 : 2);
            return zel::CataloguePassword{typedPassword(m_err, zel::cataloguePasswordPrompt(path, typedWrong)), false};
        });
    }
    ~FilePasswords() { zel::setCataloguePasswordAsker({}); }
    // True once a password was given here (the variable's or a typed one).
    bool given() const { return m_asked > 0; }
    // After a failed open: says what was wrong with the password and how to give it.
    void explain()
    {
        if (m_asked == 0)
            return;
        if (m_variableWrong && !stdinIsTerminal())
            m_err << variableWrongText() << Qt::endl;
        m_err << passwordWays() << Qt::endl;
    }

private:
    QTextStream &m_err;
    static QString variableWrongText()
    {
        return QStringLiteral(
            "A senha da variável de ambiente ZELMORA_SENHA está incorreta ou o arquivo do banco de dados está "
            "danificado.");
    }
    int m_asked = 0;
    bool m_variableWrong = false;
};

// What an opening did on its own (a copy left by an interrupted password change, removed or put back) goes to
// the error stream while this lives.
class OpenNotices {
public:
    explicit OpenNotices(QTextStream &err)
    {
        zel::setOpenNoticeReporter([&err](const QString &notice) { err << notice << Qt::endl; });
    }
    ~OpenNotices() { zel::setOpenNoticeReporter({}); }
    OpenNotices(const OpenNotices &) = delete;
    OpenNotices &operator=(const OpenNotices &) = delete;
};

// A password written in an address on the command line is seen by every user of the computer (ps, the
// shell's history): said on the error stream, with the ways that keep it out of sight.
void warnPasswordOnCommandLine(QTextStream &err, const QString &location)
{
    if (zel::passwordInLocation(location).isEmpty())
        return;
    err << QStringLiteral("Atenção: a senha escrita no endereço do servidor fica visível para todos os usuários deste "
                          "computador (no comando ps e no histórico do terminal); use o arquivo ~/.pgpass, a variável "
                          "de ambiente PGPASSWORD ou digite a senha quando ela for pedida.")
        << Qt::endl;
}

int usageError(QTextStream &err, const QString &command, const QString &what)
{
    err << kProgram << QStringLiteral(": ") << what << QLatin1Char('\n')
        << QStringLiteral("Use \"zelmora-cli %1 --help\" para ver como usar.").arg(command) << Qt::endl;
    return Usage;
}

// Characters that change the direction of the text after them (U+202A-U+202E, U+2066-U+2069, the marks
// U+200E, U+200F and U+061C): on a terminal they would make a name read as another.
bool reordersText(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// A text from the catalogue or a disc, shown on a terminal: control characters (an escape sequence in a
// file name, say) and direction overrides are written as \xHH or \uHHHH, so they cannot act on the
// terminal. Elsewhere (a pipe, a file) the text goes as it is.
QString shownOnTerminal(const QString &text, bool terminal)
{
    if (!terminal)
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control && !reordersText(c.unicode()))
            shown += c;
        else if (c.unicode() < 0x80)
            shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            shown += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    }
    return shown;
}

int fail(QTextStream &err, const QString &message)
{
    err << message << Qt::endl;
    return Failed;
}

// Opens the catalogue the location setting names, with the password setting, or gives nothing;
// the opening error goes to the error stream. A server that asks for a password none of libpq's ways
// gives is answered on the terminal, without echo, when standard input is one; otherwise nobody asks.
// passwordGiven: set when the password of a file with its own one was given here, not found in the keyring.
zel::Connection *openCatalogue(QTextStream &err, bool *passwordGiven = nullptr)
{
    zel::setOpenErrorReporter([&err](const QString &message) { err << message << Qt::endl; });
    OpenNotices notices(err);
    zel::ServerPasswordAsker onTerminal;
    if (::isatty(STDIN_FILENO) == 1)
        onTerminal = [&err](const QString &location, bool refusedBefore) {
            return zel::readHiddenLine(STDIN_FILENO, err, zel::serverPasswordPrompt(location, refusedBefore) + u' ')
                .value_or(QByteArray());
        };
    zel::setServerPasswordAsker(onTerminal);
    FilePasswords passwords(err);
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        passwords.explain();
    if (passwordGiven)
        *passwordGiven = db && passwords.given();
    zel::setServerPasswordAsker({});
    zel::setOpenErrorReporter({});
    return db;
}

// A progress line redrawn in place on a terminal, no more often than it can be read.
class Progress {
public:
    Progress(QTextStream &err, bool terminal) : m_err(err), m_terminal(terminal) { m_timer.start(); }
    ~Progress() { finish(); }
    void show(const QString &text, bool now = false)
    {
        if (!m_terminal || (!now && m_shown && m_timer.elapsed() < 100))
            return;
        m_timer.restart();
        const QString line = text.leftJustified(m_width);
        m_width = int(text.size());
        m_err << QLatin1Char('\r') << line << Qt::flush;
        m_shown = true;
    }
    void finish()
    {
        if (m_shown)
            m_err << QLatin1Char('\r') << QString(m_width, QLatin1Char(' ')) << QLatin1Char('\r') << Qt::flush;
        m_shown = false;
        m_width = 0;
    }

private:
    QTextStream &m_err;
    bool m_terminal;
    bool m_shown = false;
    int m_width = 0;
    QElapsedTimer m_timer;
};

// True about every 30 ms of work: where a write ends a slice and shows how far it is.
std::function<bool()> everySlice()
{
    return [timer = QElapsedTimer()]() mutable {
        if (!timer.isValid())
            timer.start();
        if (timer.elapsed() < 30)
            return false;
        timer.restart();
        return true;
    };
}

// Another computer holds the catalogue: said once per wait (the seconds, on a terminal), then a short pause.
void tellWaiting(Progress &progress, QTextStream &err, bool terminal, int waitedMs, bool removing)
{
    const QString text = texts::waitingForLock(removing, waitedMs / 1000);
    if (terminal)
        progress.show(text, true);
    else if (waitedMs == 0)
        err << text << Qt::endl;
    QThread::msleep(50);
}

// What a listing could not read.
struct Listing {
    size_t unreadable = 0;
    QStringList unreadablePaths;  // the first of them, as shown
    ListingGaps gaps;  // every one of them, the root, and whether the disc went away
};

// Lists location (a folder or mount point, or an image file) into list exactly as "ADICIONAR CD/DVD" does,
// the progress on the terminal, a stop asked for read. Returns Ok, or the exit status once the refusal or
// the cancelling has been told on the error stream.
int listLocation(const QString &location, bool image, bool archives, zel::ListModel &list, Progress &progress,
                 QTextStream &err, bool terminal, Listing &listed)
{
    int folderEnd = 0;
    bool listing = false;
    ScanHooks hooks;
    hooks.setRange = [&](int end) {
        folderEnd = end;
        listing = true;
    };
    hooks.setValue = [&](int i) {
        progress.show(listing ? QStringLiteral("Listando pasta %1 de %2").arg(i + 1).arg(folderEnd)
                              : QStringLiteral("Lendo pastas: %1").arg(i));
    };
    hooks.events = [](bool) {};
    hooks.cancelled = [] { return stopAsked.load(); };
    bool cancelled = false;
    if (image) {
        DiscImage disc(location);
        disc.setArchiveContents(archives);
        if (!disc.check())
            return fail(err, imageErrorMessage(location, disc.error()));
        const ImageOutcome outcome = scanImage(disc, IconCaller::Include, list, hooks);
        if (outcome == ImageOutcome::Failed) {
            progress.finish();
            return fail(err, imageErrorMessage(location, disc.error()));
        }
        cancelled = outcome == ImageOutcome::Cancelled;
        listed.unreadable = disc.unreadableCount();
        for (const std::string &path : disc.unreadablePaths())
            listed.unreadablePaths << shownOnTerminal(QString::fromStdString(path), terminal);
        listed.gaps = disc.gaps();
    } else {
        DiscWalk walk(location);
        walk.setArchiveContents(archives);
        if (location.isEmpty() || !walk.readable())
            return fail(err, texts::unreadableDrive());
        cancelled = scanDisc(walk, IconCaller::Include, list, hooks) == ScanOutcome::Cancelled;
        listed.unreadable = walk.unreadableCount();
        for (const std::string &path : walk.unreadablePaths())
            listed.unreadablePaths << shownOnTerminal(QString::fromStdString(path), terminal);
        listed.gaps = walk.gaps();
        listed.gaps.lost = !cancelled && !walk.stillThere();
    }
    progress.finish();
    if (cancelled)
        return fail(err, texts::cancelled());
    return Ok;
}

int catalogar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool)
{
    const QStringList positional = a.arguments();
    if (positional.size() != 2)
        return usageError(err, QStringLiteral("catalogar"), QStringLiteral("informe o TÍTULO e o CAMINHO"));
    // What the windows' fields take: control characters (line breaks, escape sequences) are kept out.
    const QString title = zel::withoutControls(positional.at(0));
    // A path as typed (relative, with a trailing separator) is stored as the full path it names.
    const QString location = positional.at(1).isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QFileInfo(positional.at(1)).absoluteFilePath());
    const DiscFields fields{title, zel::withoutControls(a.isSet("tipo") ? a.value("tipo") : QStringLiteral("Misto")),
                            zel::withoutControls(a.value("comentario"))};

    // The checks of "ADICIONAR CD/DVD", in its order.
    if (title.isEmpty())
        return fail(err, texts::emptyTitle());
    const bool image = isDiscImage(location);
    if (!image && isSystemDrive(location))
        return fail(err, texts::systemDrive());
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    if (db->readOnly())
        return fail(err, texts::writeFailed(zel::readOnlyDescription(*db), 0));
    // A disc of this exact title whose write never ended is replaced (and said so); any other is refused.
    bool replace = false;
    try {
        if (titleExists(*db, title)) {
            if (!isUnfinished(*db, title))
                return fail(err, texts::duplicateTitle());
            replace = true;
        }
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }

    // Walk and listing.
    zel::ListModel list(includeListHeaders());
    Progress progress(err, terminal);
    Listing listing;
    if (const int refused = listLocation(location, image, a.isSet("compactados"), list, progress, err, terminal,
                                         listing);
        refused != Ok)
        return refused;
    const size_t unreadable = listing.unreadable;
    const QStringList &unreadablePaths = listing.unreadablePaths;
    const int n = list.count();
    if (n == 0) {
        err << texts::noFiles() << Qt::endl;
        if (unreadable > 0)
            err << texts::unreadableList(unreadable, unreadablePaths) << Qt::endl;
        return Failed;
    }

    // Written whole or not at all: a stop asked for (Ctrl+C, the terminal closed, a kill) or a failure
    // removes what was stored before the command ends.
    StoreHooks store;
    store.replaceUnfinished = replace;
    store.sliceDone = everySlice();
    store.committed = [&](int i, int total) {
        progress.show(QStringLiteral("Adicionando arquivo %1 de %2").arg(i).arg(total), i == total);
    };
    store.stopRequested = [] { return stopAsked.load(); };
    // Another computer holds the file: wait for it, as the window does, saying so once per wait (and the
    // seconds on a terminal). Ctrl+C gives up.
    store.waiting = [&](int waitedMs, WaitFor what) {
        tellWaiting(progress, err, terminal, waitedMs, what == WaitFor::Removing);
        return true;
    };
    const StoreResult written = storeDisc(zel::databasePath(), zel::databaseKey(), list, fields, QDate::currentDate(),
                                          store);
    progress.finish();
    if (written.status == StoreResult::Status::OpenFailed) {
        err << zel::openErrorMessage(written.error) << Qt::endl;
        return NoCatalogue;
    }
    if (!written.stored())
        return fail(err, storeFailureMessage(written));
    out << (unreadable > 0 ? texts::includedExcept(unreadable) : texts::included()) << QLatin1Char('\n')
        << texts::fileCount(n) << Qt::endl;
    if (written.replaced)
        err << texts::unfinishedReplaced(shownOnTerminal(title, terminal)) << Qt::endl;
    if (unreadable > 0) {
        err << texts::unreadableList(unreadable, unreadablePaths) << Qt::endl;
        return Partial;
    }
    return Ok;
}

int atualizar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal)
{
    const QStringList positional = a.arguments();
    if (positional.size() != 2)
        return usageError(err, QStringLiteral("atualizar"), QStringLiteral("informe o TÍTULO e o CAMINHO"));
    const QString typed = positional.at(0);
    const QString location = positional.at(1).isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QFileInfo(positional.at(1)).absoluteFilePath());
    const bool image = isDiscImage(location);
    if (!image && isSystemDrive(location))
        return fail(err, texts::systemDrive());
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    const bool apply = a.isSet("sim");
    if (apply && db->readOnly())
        return fail(err, texts::updateFailed(zel::readOnlyDescription(*db), 0));
    // The disc named as the disc list shows it: its exact title, or the one title that differs only in letter
    // case; the contents of its archives are read when it was catalogued with them, unless told otherwise.
    QString title;
    bool archives = a.isSet("compactados");
    try {
        const TitleMatch match = storedTitleFor(*db, typed);
        if (!match.twins.isEmpty()) {
            QStringList shown;
            for (const QString &t : match.twins)
                shown << shownOnTerminal(t, terminal);
            return fail(err, texts::titleTwins(shownOnTerminal(typed, terminal), shown) + QLatin1Char('\n') +
                                 texts::nothingChanged());
        }
        title = match.title;
        if (!title.isEmpty() && isUnfinished(*db, title))
            return fail(err, texts::unfinishedRefused(shownOnTerminal(title, terminal)));
        if (!title.isEmpty() && !archives && !a.isSet("sem-compactados"))
            archives = discHasArchiveEntries(*db, title);
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    if (title.isEmpty())
        return fail(err, QStringLiteral("Nenhum cd/dvd com o título \"%1\" está cadastrado; nada foi alterado.")
                             .arg(shownOnTerminal(typed, terminal)));

    zel::ListModel list(includeListHeaders());
    Progress progress(err, terminal);
    Listing listing;
    if (const int refused = listLocation(location, image, archives, list, progress, err, terminal, listing);
        refused != Ok)
        return refused;
    // What could not be read is missing from the list: its stored rows are kept as they are.
    if (listing.unreadable > 0)
        err << texts::unreadableList(listing.unreadable, listing.unreadablePaths) << Qt::endl;
    const int finished = listing.unreadable > 0 ? Partial : Ok;
    if (list.count() == 0)
        return fail(err, texts::updateNoFiles());
    DiscComparison compared;
    try {
        compared = compareDisc(*db, title, list, listing.gaps);
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    if (compared.disc.rows == 0)
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") +
                             texts::discGone(shownOnTerminal(title, terminal)) + QLatin1Char('\n') +
                             texts::nothingChanged());
    out << texts::updateCounts(compared.changes) << Qt::endl;
    if (compared.lost())
        return fail(err, texts::updateLost(compared));
    if (!compared.changes.any()) {
        out << QStringLiteral("O cd/dvd \"%1\" já está atualizado; nada foi alterado no banco de dados.")
                   .arg(shownOnTerminal(title, outTerminal))
            << Qt::endl;
        return finished;
    }
    if (!apply) {
        if (compared.likelyAnotherDisc())
            out << texts::likelyAnotherDisc(compared) << Qt::endl;
        out << QStringLiteral("Nada foi alterado no banco de dados; use --sim para atualizar o cd/dvd.") << Qt::endl;
        return finished;
    }
    if (compared.likelyAnotherDisc() && !a.isSet("forcar"))
        return fail(err, texts::likelyAnotherDisc(compared) +
                             QStringLiteral(" Nada foi alterado no banco de dados; use --forcar com --sim para "
                                            "atualizar assim mesmo."));

    UpdateHooks hooks;
    hooks.sliceDone = everySlice();
    hooks.sliceEnded = [&](int i, int total) {
        progress.show(QStringLiteral("Atualizando arquivo %1 de %2").arg(i).arg(total));
    };
    hooks.stopRequested = [] { return stopAsked.load(); };
    // Another computer holds the catalogue: wait for it, as catalogar does. Ctrl+C gives up.
    hooks.waiting = [&](int waitedMs) {
        tellWaiting(progress, err, terminal, waitedMs, false);
        return !stopAsked.load();
    };
    const UpdateResult result = applyUpdate(zel::databasePath(), zel::databaseKey(), compared.disc, list,
                                            QDate::currentDate(), hooks);
    progress.finish();
    if (result.status == UpdateResult::Status::OpenFailed) {
        err << updateFailureMessage(result, title) << Qt::endl;
        return NoCatalogue;
    }
    if (result.status == UpdateResult::Status::Stopped ||
        (stopAsked.load() && result.status == UpdateResult::Status::Failed))
        return fail(err, texts::updateStopped());
    if (!result.applied())
        return fail(err, updateFailureMessage(result, shownOnTerminal(title, terminal)));
    out << texts::updated(shownOnTerminal(title, outTerminal)) << Qt::endl;
    return finished;
}

// A CSV field: quoted when it holds a separator, a quote or a line break; quotes doubled. A text that a
// spreadsheet would take for a formula (beginning with =, +, -, @, a tab or a carriage return) gets an
// apostrophe before it, as the common advice against formula injection says: the spreadsheet then shows
// the text, and the apostrophe tells a reader of the file that it was added.
QString csvField(const QString &text)
{
    QString s = text;
    if (!s.isEmpty() && QStringLiteral("=+-@\t\r").contains(s.front()))
        s.prepend(QLatin1Char('\''));
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A field of a tab-separated line: tabs and line breaks shown as \t, \n, \r so each file stays one line.
QString tsvField(const QString &s)
{
    if (!s.contains(QLatin1Char('\t')) && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    q.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    q.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return q;
}

int localizar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool outTerminal)
{
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("localizar"),
                          QStringLiteral("argumento inesperado: %1").arg(a.arguments().first()));
    const Criteria criteria{a.value("titulo"), a.value("comentario"), a.value("nome"), a.value("tipo")};
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    // Without criteria the search lists every file, as "Localizar" falls back on "Exibir Tudo".
    const bool everything = criteria.empty();
    zel::ListModel found(fileListHeaders());
    try {
        found.append(everything ? allFiles(*db) : searchFiles(*db, criteria));
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    if (found.count() == 0)
        return fail(err, everything ? QStringLiteral("Nenhum arquivo foi encontrado!")
                                    : QStringLiteral("Nenhum arquivo foi encontrado com os dados informados!"));
    // Columns of the file lists: name 0, title 1, path 5, size 6.
    const int columns[] = {1, 5, 0, 6};
    const bool csv = a.isSet("csv");
    if (csv)
        out << QStringLiteral("Título do CD,Local do arquivo,Nome do arquivo,Tamanho\r\n");
    for (int r = 0; r < found.count(); ++r) {
        QStringList cells;
        for (int c : columns) {
            const std::string_view v = found.cellUtf8(r, c);
            const QString text = QString::fromUtf8(v.data(), qsizetype(v.size()));
            // CSV keeps the stored text as it is; lines for a person show control characters on a terminal.
            cells << (csv ? csvField(text) : shownOnTerminal(tsvField(text), outTerminal));
        }
        out << cells.join(csv ? QLatin1Char(',') : QLatin1Char('\t')) << (csv ? "\r\n" : "\n");
    }
    out << Qt::flush;
    return Ok;
}

int discos(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool outTerminal)
{
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("discos"),
                          QStringLiteral("argumento inesperado: %1").arg(a.arguments().first()));
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    try {
        // A disc whose write never ended is marked so in a third column.
        const QStringList unfinished = unfinishedDiscs(*db);
        for (const auto &[title, files] : discFileCounts(*db)) {
            out << shownOnTerminal(tsvField(title), outTerminal) << QLatin1Char('\t') << files;
            if (unfinished.contains(title))
                out << QStringLiteral("\tincompleto");
            out << QLatin1Char('\n');
        }
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    out << Qt::flush;
    return Ok;
}

int exportar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool)
{
    const bool html = a.isSet("html");
    if (a.arguments().size() != 1 || html == a.isSet("txt"))
        return usageError(err, QStringLiteral("exportar"),
                          QStringLiteral("informe o TÍTULO e um só destino, --html ARQUIVO ou --txt ARQUIVO"));
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    // The disc is named as the disc list shows it: its exact title, or the one that differs only in letter case.
    const QString typed = a.arguments().first();
    QString title;
    zel::ListModel files(fileListHeaders());
    try {
        const TitleMatch match = storedTitleFor(*db, typed);
        if (!match.twins.isEmpty())
            return fail(err, texts::titleTwins(typed, match.twins) + QStringLiteral("\nNada foi salvo."));
        title = match.title;
        if (title.isEmpty())
            return fail(
                err, QStringLiteral("Nenhum cd/dvd com o título \"%1\" está cadastrado; nada foi salvo.").arg(typed));
        files.append(discFiles(*db, title));
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    const QString target = a.value(html ? "html" : "txt");
    // As the disc window saves its disc list: the same lines, written whole or not at all.
    zel::reports::ExportFile file(target);
    if (!file.open())
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + file.failure());
    const bool written = html ? writeFileListHtml(file.device(), files, FileList::Disc)
                              : writeFileListText(file.device(), files, FileList::Disc, QDateTime::currentDateTime());
    if (!file.finish(written))
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + file.failure());
    out << QStringLiteral("Lista salva com sucesso!") << Qt::endl;
    return Ok;
}

int duplicados(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal)
{
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("duplicados"),
                          QStringLiteral("argumento inesperado: %1").arg(a.arguments().first()));
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    Progress progress(err, terminal);
    Duplicates found;
    try {
        found = findDuplicates(*db, [&progress] {
            progress.show(QStringLiteral("Procurando arquivos duplicados..."));
            return !stopAsked.load();
        });
    } catch (const zel::DbError &e) {
        progress.finish();
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    progress.finish();
    if (!found.complete)
        return fail(err, texts::cancelled());
    const auto text = [](const std::string &s) { return QString::fromStdString(s); };
    if (a.isSet("csv")) {
        // The stored texts as they are.
        out << QStringLiteral("Grupo,Nome do arquivo,Tamanho,Cópias,Espaço das cópias extras,Título do CD,"
                              "Local do arquivo\r\n");
        int group = 0;
        for (const DuplicateGroup &g : found.groups) {
            ++group;
            const QString extra = megabytesText(g.extraHundredths());
            for (const DuplicateCopy &c : g.copies)
                out << group << ',' << csvField(text(c.name)) << ',' << csvField(text(g.size)) << ',' << g.copies.size()
                    << ',' << csvField(extra) << ',' << csvField(text(c.title)) << ',' << csvField(text(c.path))
                    << "\r\n";
        }
        out << Qt::flush;
        return Ok;
    }
    // Lines for a person: control characters shown on a terminal.
    const auto shown = [&](const std::string &s) { return shownOnTerminal(tsvField(text(s)), outTerminal); };
    for (const DuplicateGroup &g : found.groups) {
        out << shown(g.copies.front().name) << '\t' << shown(g.size) << '\t' << g.copies.size() << '\t'
            << megabytesText(g.extraHundredths()) << '\n';
        for (const DuplicateCopy &c : g.copies)
            out << '\t' << shown(c.title) << '\t' << shown(c.path) << '\n';
    }
    out << duplicatesSummary(found) << Qt::endl;
    return Ok;
}

int copiar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool)
{
    if (a.arguments().size() != 2 || a.arguments().at(0).trimmed().isEmpty() || a.arguments().at(1).trimmed().isEmpty())
        return usageError(err, QStringLiteral("copiar"), QStringLiteral("informe a ORIGEM e o DESTINO"));
    // A file named as typed (relative) is the file it names from here.
    auto location = [](const QString &typed) {
        const QString t = typed.trimmed();
        return zel::isServerLocation(t) ? t : QDir::cleanPath(QFileInfo(t).absoluteFilePath());
    };
    const QString from = location(a.arguments().at(0)), to = location(a.arguments().at(1));
    warnPasswordOnCommandLine(err, from);
    warnPasswordOnCommandLine(err, to);
    // The source must open before anything is made at the destination.
    FilePasswords passwords(err);
    OpenNotices notices(err);
    {
        zel::Connection probe;
        try {
            zel::openCatalogue(probe, from, zel::catalogueKey(from));
        } catch (const zel::DbError &e) {
            err << zel::openErrorMessage(e.description()) << Qt::endl;
            passwords.explain();
            return NoCatalogue;
        }
    }
    // The password of a destination file made here: its own when asked, else the source's.
    const bool newFile = !zel::isServerLocation(to) && !QFileInfo::exists(to);
    QByteArray fileKey;
    if (a.isSet("senha-destino")) {
        if (!newFile)
            return usageError(err, QStringLiteral("copiar"),
                              QStringLiteral("a opção --senha-destino só vale para um arquivo DESTINO que não existe"));
        fileKey = qgetenv("ZELMORA_SENHA_NOVA");
        if (fileKey.isEmpty()) {
            fileKey = typedPassword(err, QStringLiteral("Senha do arquivo de destino:"));
            if (fileKey.isEmpty())
                return fail(err, QStringLiteral("Informe a senha do arquivo de destino na variável de ambiente "
                                                "ZELMORA_SENHA_NOVA ou execute o comando em um terminal para "
                                                "digitá-la. Nada foi copiado."));
            if (typedPassword(err, QStringLiteral("Senha novamente, para confirmar:")) != fileKey)
                return fail(err, QStringLiteral("As senhas digitadas não são iguais; nada foi copiado."));
        }
    }
    const QByteArray destinationKey = !fileKey.isEmpty()            ? fileKey
                                      : zel::isServerLocation(from) ? zel::defaultDatabaseKey()
                                                                    : zel::catalogueKey(from);
    Progress progress(err, terminal);
    zel::TableCounts copied{};
    try {
        copied = zel::copyCatalogue(
            from, to,
            [&](qint64 done, qint64 all) {
                // Ctrl+C, the terminal closed or a polite kill: the copy's one transaction keeps nothing.
                if (stopAsked.load())
                    throw zel::DbError(QStringLiteral("a cópia foi interrompida; nada foi copiado."));
                progress.show(QStringLiteral("Copiando: %1 de %2 linhas").arg(done).arg(all));
            },
            fileKey);
    } catch (const zel::DbError &e) {
        progress.finish();
        // Whatever failed, the copy's one transaction kept nothing at the destination: said when the failure
        // does not say it already (a connection lost, a full disk).
        const QString why = e.description();
        return fail(err,
                    QStringLiteral("Ocorreu o seguinte erro: ") + why +
                        (why.contains(QStringLiteral("nada foi")) ? QString() : QStringLiteral(" Nada foi copiado.")));
    }
    progress.finish();
    out << QStringLiteral("Catálogo copiado: %1.").arg(zel::describeCounts(copied)) << Qt::endl;
    if (newFile && destinationKey == zel::defaultDatabaseKey())
        err << QStringLiteral("Atenção: o arquivo \"%1\" usa a senha padrão do software; qualquer pessoa que tenha o "
                              "software e uma cópia dele pode ler todo o catálogo (use --senha-destino para dar a ele "
                              "uma senha própria).")
                   .arg(to)
            << Qt::endl;
    return Ok;
}

int senha(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool)
{
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("senha"), QStringLiteral("o comando não recebe argumentos"));
    const QString path = zel::databasePath();
    if (zel::isServerLocation(path))
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: a senha do banco de dados só se aplica a um "
                                        "catálogo em arquivo; a de um servidor é a do usuário no servidor."));
    // A stop (Ctrl+C, SIGTERM) before the re-encryption begins leaves the catalogue as it was.
    stopAsked = false;
    bool given = false;
    zel::Connection *db = openCatalogue(err, &given);
    if (!db)
        return NoCatalogue;
    QByteArray current = db->key();
    zel::fecharbanco();
    const QByteArray standard = zel::defaultDatabaseKey();
    QByteArray replacement;
    // Both passwords are wiped when the command ends, however it ends.
    struct Wipe {
        QByteArray &a, &b;
        ~Wipe()
        {
            zel::secureZero(a);
            zel::secureZero(b);
        }
    } wipe{current, replacement};
    // The current password of a catalogue with its own one is given, as in the program: the one that opened
    // it, when it came from the variable or the terminal, not from the keyring.
    if (current != standard && !given) {
        QByteArray given = qgetenv("ZELMORA_SENHA");
        if (given.isEmpty())
            given = typedPassword(err, QStringLiteral("Senha atual do banco de dados:"));
        if (given.isEmpty())
            return fail(err, QStringLiteral("Informe a senha atual do banco de dados na variável de ambiente "
                                            "ZELMORA_SENHA ou execute o comando em um terminal para digitá-la. A "
                                            "senha não foi alterada."));
        if (given != current)
            return fail(err, QStringLiteral("A senha atual do banco de dados está incorreta; a senha não foi "
                                            "alterada."));
    }
    if (a.isSet("padrao")) {
        replacement = standard;
    } else if (replacement = qgetenv("ZELMORA_SENHA_NOVA"); replacement.isEmpty()) {
        if (!stdinIsTerminal())
            return fail(err, QStringLiteral("Informe a nova senha na variável de ambiente ZELMORA_SENHA_NOVA ou "
                                            "execute o comando em um terminal para digitá-la. A senha não foi "
                                            "alterada."));
        replacement = typedPassword(err, QStringLiteral("Nova senha do banco de dados:"));
        if (replacement.isEmpty())
            return fail(err, QStringLiteral("Nenhuma senha foi digitada; a senha não foi alterada."));
        if (typedPassword(err, QStringLiteral("Nova senha novamente, para confirmar:")) != replacement)
            return fail(err, QStringLiteral("As senhas digitadas não são iguais; a senha não foi alterada."));
    }
    if (replacement == current) {
        out << QStringLiteral("O banco de dados já usa essa senha; nada foi alterado.") << Qt::endl;
        return Ok;
    }
    const qint64 bytes = QFileInfo(path).size();
    err << QStringLiteral("Regravando o banco de dados (%1 MB) com a nova senha; leva %2.")
               .arg(QString::number(double(bytes) / (1024 * 1024), 'f', 1), zel::passwordChangeDuration(bytes))
        << Qt::endl;
    try {
        zel::changeCataloguePassword(path, current, replacement, [] { return stopAsked.load(); });
    } catch (const zel::DbError &e) {
        if (e.code() == zel::kPasswordChangeStopped)
            return fail(err, QStringLiteral("A troca da senha foi interrompida antes de regravar o banco de dados; ele "
                                            "continua com a senha anterior."));
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    // Once begun, the re-encryption runs to its end: a stop asked meanwhile finds the change done.
    if (stopAsked.load())
        err << QStringLiteral("A interrupção foi pedida durante a regravação, que não pode parar no meio; a troca da "
                              "senha foi concluída.")
            << Qt::endl;
    // A password kept in the keyring follows the change.
    if (zel::Keyring *ring = zel::keyring(); ring && ring->read(path).has_value()) {
        if (replacement == standard ? !ring->remove(path) : !ring->write(path, replacement))
            err << QStringLiteral("A senha guardada no chaveiro deste computador não pôde ser atualizada.") << Qt::endl;
    }
    out << (replacement == standard ? QStringLiteral("O banco de dados voltou a usar a senha padrão do software.")
                                    : QStringLiteral("A senha do banco de dados foi alterada."))
        << Qt::endl;
    return Ok;
}

// The commands, with their help and their own options. terminal: the error stream is a terminal;
// outTerminal: the output is one (see run()).
struct Command {
    QString name;
    QString (*help)();
    QList<zel::CommandOption> options;
    int (*run)(const zel::CommandParser &, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
};

const QList<Command> &commands()
{
    static const QList<Command> table{
        {QStringLiteral("catalogar"),
         catalogarHelp,
         {{"tipo", "TIPO"}, {"comentario", "TEXTO"}, {"compactados"}},
         catalogar},
        {QStringLiteral("atualizar"),
         atualizarHelp,
         {{"sim"}, {"forcar"}, {"compactados"}, {"sem-compactados"}},
         atualizar},
        {QStringLiteral("localizar"),
         localizarHelp,
         {{"nome", "T"}, {"titulo", "T"}, {"comentario", "T"}, {"tipo", "T"}, {"csv"}},
         localizar},
        {QStringLiteral("discos"), discosHelp, {}, discos},
        {QStringLiteral("exportar"), exportarHelp, {{"html", "ARQUIVO"}, {"txt", "ARQUIVO"}}, exportar},
        {QStringLiteral("duplicados"), duplicadosHelp, {{"csv"}}, duplicados},
        {QStringLiteral("copiar"), copiarHelp, {{"senha-destino"}}, copiar},
        {QStringLiteral("senha"), senhaHelp, {{"padrao"}}, senha},
    };
    return table;
}

// What every command takes besides its own options. The help ends the reading where it stands: a word
// before it that cannot be read is refused, the words after it are not read.
const QList<zel::CommandOption> kEveryCommand{{"help", {}, {"-h"}}, {"banco", "LOCAL"}};

// Reads a command's arguments and runs it; the help and wrong options are answered here.
int runCommand(const Command &command, const QStringList &args, QTextStream &out, QTextStream &err, bool terminal,
               bool outTerminal)
{
    zel::CommandParser a(kEveryCommand + command.options, {.finalOptions = {"help"}});
    switch (a.parse(args)) {
    case zel::CommandParser::Outcome::Final:
        out << command.help() << Qt::flush;
        return Ok;
    case zel::CommandParser::Outcome::Unreadable:
        return usageError(err, command.name,
                          (a.missingValue() ? QStringLiteral("a opção %1 precisa de um valor")
                                            : QStringLiteral("opção desconhecida: %1"))
                              .arg(a.unreadable()));
    case zel::CommandParser::Outcome::Read:
        break;
    }
    // The catalogue of this run only: the setting stays as it is.
    if (a.isSet("banco")) {
        if (a.value("banco").trimmed().isEmpty())
            return usageError(err, command.name, QStringLiteral("a opção --banco precisa de um valor"));
        zel::setLocationForThisRun(a.value("banco").trimmed());
        warnPasswordOnCommandLine(err, a.value("banco"));
    }
    // Another program holding the catalogue file's lock (at an opening, or longer than a statement waits by
    // itself) is waited for, said once (the seconds on a terminal), until it lets go or a stop is asked for.
    Progress waiting(err, terminal);
    bool toldWaiting = false;
    zel::setOpeningWait([&](int waitedMs) {
        const QString text = QStringLiteral("O banco de dados está em uso por outro computador ou programa; "
                                            "aguardando (%1 s)...")
                                 .arg(waitedMs / 1000);
        if (terminal)
            waiting.show(text, true);
        else if (!toldWaiting)
            err << text << Qt::endl;
        toldWaiting = true;
        return !stopAsked.load();
    });
    // A server that does not answer (stopped, or the network silent) is waited for with a message after a
    // moment, and a stop asked for meanwhile stops the statement (and, if the server does not answer even
    // that, the connection).
    Progress serverWaiting(err, terminal);
    bool told = false;
    zel::setServerWait([&](int waitedMs) {
        if (waitedMs >= 2000) {
            const QString text = QStringLiteral("O servidor do banco de dados não responde há %1 s; aguardando "
                                                "(Ctrl+C interrompe)...")
                                     .arg(waitedMs / 1000);
            if (terminal)
                serverWaiting.show(text);
            else if (!told)
                err << text << Qt::endl;
            told = true;
        }
        return !stopAsked.load();
    });
    const int status = command.run(a, out, err, terminal, outTerminal);
    zel::setOpeningWait({});
    zel::setServerWait({});
    return status;
}

}  // namespace

void requestStop() { stopAsked = true; }
void resetStop() { stopAsked = false; }

int run(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal)
{
    // A password may be in memory from here on: no core dump holds it.
    zel::keepOutOfCoreDumps();
    // Size texts, numbers and dates as the program writes them.
    zel::useProgramLocale();
    zel::setLocationForThisRun({});
    if (args.isEmpty()) {
        err << generalHelp() << Qt::flush;
        return Usage;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("ajuda")) {
        out << generalHelp() << Qt::flush;
        return Ok;
    }
    for (const Command &c : commands()) {
        if (c.name == command)
            return runCommand(c, rest, out, err, terminal, outTerminal);
    }
    err << kProgram << QStringLiteral(": comando desconhecido: ") << command << QLatin1Char('\n')
        << QStringLiteral("Use \"zelmora-cli --help\" para ver os comandos.") << Qt::endl;
    return Usage;
}

}  // namespace cli
