#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace help {

// Pages of a help file are addressed as "chm:/folder/page.html", so that relative links and
// image sources resolve against the page that holds them and can never leave the archive.
inline constexpr char kHelpScheme[] = "chm";

// The URL of a topic named the way help files name them: relative to the archive's root
// ("page.html", "/folder/page.html#part", "other.chm::/page.html"). Anything else (another
// scheme, a network address) comes back as it is, for archivePath to refuse.
[[nodiscard]] QUrl topicUrl(const QString& local);

// The name inside the archive that a resolved URL stands for, or nothing: only our scheme,
// no host, no "." or ".." segments, even percent-encoded, no backslash, colon or control
// characters, and none of the archive's own system data (/#..., /$...).
[[nodiscard]] std::optional<QString> archivePath(const QUrl& url);

} // namespace help
