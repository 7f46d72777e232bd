#include "help/helppage.h"

#include <QTest>

using help::PageLimits;
using help::preparePage;

namespace {

// Images inside the file keep their names under chm:/; one named "outside.png" gets none.
QString namer(const QString& written)
{
    return written == u"outside.png" ? QString() : QStringLiteral("chm:/") + written;
}

} // namespace

// The page rewrite on its own, page in and page out: what the help viewer gives the text
// document for each kind of markup. The compiled-file rows in test_help show the same rewrite
// keeping the viewer inside its file.
class TestHelpPage : public QObject {
    Q_OBJECT
private slots:
    void rewritesThePage_data();
    void rewritesThePage();
};

void TestHelpPage::rewritesThePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("maxDepth"); // elements open at once
    QTest::addColumn<bool>("flattened");
    QTest::addColumn<int>("imagesRefused");

    const int d = PageLimits().maxDepth;
    // clang-format off
    QTest::newRow("plain text and a paragraph") << "あ<p>い</p>" << "あ<p>い</p>" << d << false << 0;
    QTest::newRow("attributes re-quoted") << "<p align=center class='x'>t</p>" << "<p align=\"center\" class=\"x\">t</p>" << d << false << 0;
    QTest::newRow("an event handler dropped") << "<p onclick=\"alert(1)\">t</p>" << "<p>t</p>" << d << false << 0;
    QTest::newRow("a script dropped with its text") << "a<script>bad()</script>b" << "ab" << d << false << 0;
    QTest::newRow("a comment dropped") << "a<!-- c -->b" << "ab" << d << false << 0;
    QTest::newRow("an unknown element, its text kept") << "<blink>t</blink>" << "t" << d << true << 0;
    QTest::newRow("an unclosed element closed") << "<b>t" << "<b>t</b>" << d << false << 0;
    QTest::newRow("end tags out of order") << "<b><i>t</b></i>" << "<b><i>t</i></b>" << d << false << 0;
    QTest::newRow("a stray < escaped") << "a < b" << "a &lt; b" << d << false << 0;
    QTest::newRow("an attribute's quote and < escaped") << "<a href='x\"<y'>t</a>" << "<a href=\"x&quot;&lt;y\">t</a>" << d << false << 0;
    QTest::newRow("an image inside the file") << "<img src=\"pic.png\" alt=\"絵\">" << "<img alt=\"絵\" src=\"chm:/pic.png\">" << d << false << 0;
    QTest::newRow("an image outside gives its alt") << "<img src=\"outside.png\" alt=\"絵\">" << "絵" << d << false << 1;
    QTest::newRow("a huge width capped") << "<table width=\"99999999\"><tr><td>t</td></tr></table>" << "<table width=\"4096\"><tr><td>t</td></tr></table>" << d << false << 0;
    QTest::newRow("nesting past the depth flattened") << "<div><div><div>t</div></div></div>" << "<div><div>t<br></div></div>" << 2 << true << 0;
    // clang-format on
}

void TestHelpPage::rewritesThePage()
{
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QFETCH(int, maxDepth);
    QFETCH(bool, flattened);
    QFETCH(int, imagesRefused);
    PageLimits limits;
    limits.maxDepth = maxDepth;
    const help::PreparedPage out = preparePage(page, namer, limits);
    QCOMPARE(out.html, expected);
    QCOMPARE(out.flattened, flattened);
    QCOMPARE(out.imagesRefused, imagesRefused);
    QVERIFY(!out.cut);
}

QTEST_APPLESS_MAIN(TestHelpPage)
#include "test_helppage.moc"
