/*
 * Builds the site's page addresses from the configured site root and fetches pages over HTTP,
 * either converted to GB18030 or as received.
 */
#include "catalogue/site_access.h"

#include "platform/files/settings.h"
#include "platform/net/net.h"
#include "platform/text/text.h"

std::string FetchPageText(const std::string& address) {
  // The converter lives only within the conversion call, opened and closed
  // on every path, an empty body included.
  return text::CutAtZero(text::Utf8ToGb18030(net::Get(address)));
}

std::string PlainRead(const std::string& address) { return text::CutAtZero(net::Get(address)); }

// Widened to long long before subtracting, so page 1 gives "0" and even the lowest int yields its
// true predecessor without overflow.
std::string PageNumberText(int page) { return text::FromInt(static_cast<long long>(page) - 1); }

std::string ListPageAddress(int page, const std::string& letter) {
  return settings::SiteRoot() + PageNumberText(page) + "-" + letter + ".html";
}

std::string SearchPageAddress(const std::string& escapedKey) {
  return settings::SiteRoot() + "Soclass.aspx?key=" + escapedKey;
}

std::string ChapterListAddress(const std::string& bookId, int page) {
  // The first chapter page has no number in its address; page 2 ends in "-1.Html".
  if (page == 1) return settings::SiteRoot() + bookId + ".Html";
  return settings::SiteRoot() + bookId + "-" + PageNumberText(page) + ".Html";
}

std::string MediaLookupAddress(const std::string& playQuery) {
  return settings::SiteRoot() + "ylurl.aspx" + playQuery;
}
