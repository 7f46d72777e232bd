#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

namespace help {

// Just enough of HTML to read the tags of a help file's contents and keyword files and the
// charset declaration of a page: text, comments and declarations are skipped.
struct HtmlTag {
    QString name; // lower case; empty for a comment, a declaration or a processing instruction
    bool closing = false;
    qsizetype begin = 0;                           // where the tag stands in the scanned text, from its '<'
    qsizetype end = 0;                             // just past its '>'
    QList<std::pair<QString, QString>> attributes; // names lower case, values with entities decoded

    [[nodiscard]] QString attribute(QStringView name) const;
    [[nodiscard]] bool hasAttribute(QStringView name) const;
};

inline constexpr int kMaxAttributesPerTag = 64;

// Calls visit for each tag in order until visit returns false; comments and declarations come as
// nameless tags, so that the text between two visits is the text between two tags. An
// unterminated comment or declaration ends the scan. Linear in the input's length.
void scanTags(QStringView html, const std::function<bool(const HtmlTag&)>& visit);

// &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references; anything else stays as written.
[[nodiscard]] QString decodeEntities(QStringView text);

} // namespace help
