#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>

namespace help {

// What one page may ask of the text document. Qt's rich text has no bounds of its own: nested
// tables double its layout time per level, deep nesting of any kind overflows its stack, and every
// image it is given is decoded and kept whole. A page is rewritten within these bounds before the
// document sees it; where a bound bites, the page is cut or flattened and its text still shows.
struct PageLimits {
    qsizetype maxChars = 512 * 1024; // of the decoded page; the rest is cut off
    int maxDepth = 32;               // elements open at once; deeper markup is flattened
    int maxTableDepth = 4;           // tables within tables; deeper tables are flattened
    int maxElements = 10000;         // elements kept per page; later markup is flattened
    int maxCells = 4000;             // table cells kept per page; later tables are flattened
    int maxImages = 64;              // images shown per page; later ones give their alt text
    int maxLength = 4096;            // a width, height, border or spacing given in pixels
    int maxSpan = 64;                // a cell's colspan and rowspan
    // Qt makes every table a full grid, its rows times its widest row (spans and the columns
    // that cells spanning down from rows above take included), whatever cells were written.
    int maxGridCells = 4000; // grid places of all tables of a page; later tables are flattened
    // Qt looks for a line's break from the start of the word each time a line ends inside it,
    // so a word costs it the square of its length: past this many characters without a break,
    // the page gets an invisible break opportunity (a zero-width space), or up to
    // kEntityLookahead characters later so as not to cut an entity reference.
    int maxWordLength = 256;
    // Qt's layout falls over with glyphs near the width of the page; a style sheet's font size
    // is held to this many pixels (or the points of as many pixels at 96 dots an inch).
    int maxFontPixels = 64;
};

inline constexpr int kEntityLookahead = 32;

struct PreparedPage {
    QString html;
    bool cut = false;       // the page was longer than maxChars
    bool flattened = false; // markup was dropped for depth or element count
    int imagesRefused = 0;  // images named by the page that are not shown
};

// Asked for each image a page names (an <img> source or a background), with the name as
// written; answers the name the document is to ask for instead, or an empty string when the
// page gets no image there.
using ImageNamer = std::function<QString(const QString& written)>;

// The page rewritten from scratch: only elements Qt's rich text knows, with their attributes
// checked and re-quoted, within the limits. Nothing outside the page is fetched from here; what
// it names is handed to image or kept as a name for the document's resource loader to judge.
// Scripts and templates are dropped with their contents; comments, declarations, <base>, <meta>
// and anything unknown are dropped, their text kept.
[[nodiscard]] PreparedPage preparePage(QStringView page, const ImageNamer& image,
                                       const PageLimits& limits = {});

// A style sheet from the help file made tame: at most maxChars long, every number in it that is
// not part of a colour or a name written out plainly (no exponent) and held to limits.maxLength,
// and in a font or font-size declaration to limits.maxFontPixels, so that nothing in it can ask
// for a huge layout.
[[nodiscard]] QString boundedStyleSheet(QStringView css, qsizetype maxChars = 64 * 1024,
                                        const PageLimits& limits = {});

inline constexpr int kMaxImageSide = 4096;
inline constexpr qint64 kMaxImagePixels = 8 * 1024 * 1024;

// An image decoded from a help file's bytes, once its declared size has been checked against
// kMaxImageSide and maxPixels; a null image when the bytes are no image or it is too large.
[[nodiscard]] QImage decodeBoundedImage(const QByteArray& bytes, qint64 maxPixels = kMaxImagePixels);

} // namespace help
