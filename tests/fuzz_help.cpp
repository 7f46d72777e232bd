// libFuzzer target for the help viewer below its widgets. An input that starts like a help file
// is opened as one: its archive, system data, contents and keywords, then its first pages,
// decoded and prepared, their images decoded. Any other input is taken for a page, a contents
// file and system data at once. Besides not crashing, every prepared page must keep its bounds
// and be well formed, so that the text document is never given more than they allow.
#include "help/helpfile.h"
#include "help/helppage.h"
#include "help/helptext.h"
#include "help/helpurl.h"
#include "help/sitemap.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace help;

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A tag of the prepared page as read back below.
struct WrittenTag {
    QString name;
    bool closing = false;
    QList<std::pair<QString, QString>> attributes; // values as written, escapes and all
};

bool isNameChar(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'; }

// The prepared page read back by rules of its own, not by the tokenizer that produced it. The
// rewriter writes every '<' of the page as the start of a whole tag: '<', '/' for an end tag, a
// lower-case name; then, in a start tag, attributes each written ` name="value"` with neither
// '"' nor '<' in the value; then '>' (" />" after a link). Text, style sheets and values hold
// every other '<' escaped, so a '<' that does not start such a tag breaks the page.
QList<WrittenTag> readWrittenTags(const QString& html)
{
    QList<WrittenTag> tags;
    const qsizetype n = html.size();
    auto name = [&](qsizetype& i) {
        const qsizetype start = i;
        while (i < n && isNameChar(html[i]))
            ++i;
        require(i > start && html[start] >= u'a' && html[start] <= u'z', "a tag or attribute has a name");
        return html.mid(start, i - start);
    };
    for (qsizetype i = 0; i < n;) {
        if (html[i] != u'<') {
            ++i;
            continue;
        }
        ++i;
        WrittenTag tag;
        tag.closing = i < n && html[i] == u'/';
        if (tag.closing)
            ++i;
        tag.name = name(i);
        if (!tag.closing) {
            while (i + 1 < n && html[i] == u' ' && html[i + 1] != u'/') {
                ++i;
                const QString key = name(i);
                require(i + 1 < n && html[i] == u'=' && html[i + 1] == u'"',
                        "an attribute's value is quoted");
                i += 2;
                const qsizetype start = i;
                while (i < n && html[i] != u'"') {
                    require(html[i] != u'<', "no '<' inside an attribute's value");
                    ++i;
                }
                require(i < n, "an attribute's value ends");
                tag.attributes.append({key, html.mid(start, i - start)});
                ++i;
            }
            if (tag.name == u"link") {
                require(QStringView(html).mid(i, 3) == u" />", "a link closes itself");
                i += 3;
                tags.append(tag);
                continue;
            }
        }
        require(i < n && html[i] == u'>', "a tag ends where its name and attributes do");
        ++i;
        tags.append(tag);
    }
    return tags;
}

bool isVoid(const QString& name)
{
    return name == u"br" || name == u"hr" || name == u"img" || name == u"link";
}

// The prepared page read back: well formed, every element closed in order, the depths and
// counts within the limits.
void checkPrepared(const PreparedPage& page, const PageLimits& limits)
{
    // To see what a failing input was turned into.
    if (std::getenv("FUZZ_HELP_SHOW"))
        std::fprintf(stderr, "%s\n", page.html.toUtf8().constData());
    require(page.html.size() <= 8 * limits.maxChars + 64, "prepared page within its size");
    QList<QString> open;
    int tables = 0;
    int tags = 0;
    int images = 0;
    int cells = 0;
    for (const WrittenTag& tag : readWrittenTags(page.html)) {
        for (const auto& [key, value] : tag.attributes) {
            require(!key.startsWith(u"on"), "no event handler is written");
            if (key == u"src" || key == u"background")
                require(value.startsWith(u"chm:/"), "every image is named inside the file");
        }
        if (tag.closing) {
            require(tag.attributes.isEmpty(), "an end tag has no attributes");
            require(!open.isEmpty() && open.back() == tag.name, "end tags close what is open, in order");
            if (open.takeLast() == u"table")
                --tables;
            continue;
        }
        ++tags;
        if (tag.name == u"img")
            ++images;
        if (tag.name == u"td" || tag.name == u"th")
            ++cells;
        if (isVoid(tag.name))
            continue;
        open.append(tag.name);
        if (tag.name == u"table")
            ++tables;
        require(tables <= limits.maxTableDepth, "tables nested within the bound");
        require(open.size() <= limits.maxDepth + 4 * limits.maxTableDepth, "depth within the bound");
    }
    require(open.isEmpty(), "every element is closed");
    require(tags <= limits.maxElements, "element count within the bound");
    require(images <= limits.maxImages, "image count within the bound");
    require(cells <= limits.maxCells, "cell count within the bound");
}

// Small bounds, so that short inputs reach them.
PageLimits smallLimits()
{
    PageLimits limits;
    limits.maxChars = 4096;
    limits.maxDepth = 8;
    limits.maxTableDepth = 2;
    limits.maxElements = 200;
    limits.maxCells = 20;
    limits.maxImages = 5;
    return limits;
}

void fuzzPage(const QByteArray& bytes)
{
    const quint32 language = bytes.isEmpty() ? 0 : (quint8(bytes[0]) & 1 ? 0x411 : 0x409);
    const QString text = decodePage(bytes, language);
    const PageLimits limits = smallLimits();
    const QUrl base(QStringLiteral("chm:/folder/page.html"));
    const PreparedPage page = preparePage(
        text,
        [&](const QString& written) {
            const std::optional<QString> path = archivePath(base.resolved(QUrl(written, QUrl::TolerantMode)));
            return path ? QStringLiteral("chm:") + *path : QString();
        },
        limits);
    checkPrepared(page, limits);

    const QList<SitemapEntry> entries = parseSitemap(text);
    require(entries.size() <= kMaxSitemapEntries, "sitemap entries within the bound");
    for (const SitemapEntry& entry : entries) {
        require(entry.depth >= 0 && entry.depth < kMaxSitemapDepth, "sitemap depth within the bound");
        (void)archivePath(topicUrl(entry.local));
    }
    (void)parseSystemInfo(bytes, language);
    (void)boundedStyleSheet(text, 1024);
}

// The help file's bytes as a file of their own in memory: the archive opens it by name.
QString memoryFile(const uint8_t* bytes, size_t size)
{
    static const int fd = memfd_create("fuzz_help", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    require(ftruncate(fd, 0) == 0 && pwrite(fd, bytes, size, 0) == ssize_t(size), "writing the memory file");
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

void fuzzHelpFile(const uint8_t* bytes, size_t size)
{
    ChmArchive::Status status = ChmArchive::Status::Ok;
    std::unique_ptr<HelpFile> file = HelpFile::open(memoryFile(bytes, size), &status);
    if (!file)
        return;
    require(file->contents().size() <= kMaxSitemapEntries && file->keywords().size() <= kMaxSitemapEntries,
            "contents and keywords within the bound");
    QList<QUrl> pages{file->defaultTopic()};
    for (const SitemapEntry& entry : file->contents() + file->keywords()) {
        if (pages.size() >= 4)
            break;
        pages.append(topicUrl(entry.local));
    }
    const PageLimits limits;
    for (const QUrl& url : std::as_const(pages)) {
        const std::optional<QByteArray> bytes = file->read(url);
        if (!bytes)
            continue;
        qint64 pixels = 0;
        const PreparedPage page = preparePage(
            decodePage(*bytes, file->language()),
            [&](const QString& written) {
                const QUrl image = url.resolved(QUrl(written, QUrl::TolerantMode));
                const std::optional<QByteArray> data = archivePath(image) ? file->read(image) : std::nullopt;
                // A small budget: decoding is Qt's, and a large image only slows the search down.
                const QImage decoded = data ? decodeBoundedImage(*data, 256 * 1024 - pixels) : QImage();
                pixels += qint64(decoded.width()) * decoded.height();
                return decoded.isNull() ? QString() : QStringLiteral("chm:") + *archivePath(image);
            },
            limits);
        checkPrepared(page, limits);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size >= 4 && std::equal(bytes, bytes + 4, "ITSF"))
        fuzzHelpFile(bytes, size);
    else
        fuzzPage(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    return 0;
}
