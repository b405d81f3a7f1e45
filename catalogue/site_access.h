// Reading the audiobook site's pages and building its page addresses.
#pragma once

#include <string>

// GET, the body converted from UTF-8 to GB18030 and cut at its first zero byte;
// empty on any failure.
std::string FetchPageText(const std::string& address);
// GET, the body taken as it came, cut at its first zero byte; empty on failure.
std::string PlainRead(const std::string& address);

// Page p of a list or chapter list carries p - 1 in its address.
std::string PageNumberText(int page);
std::string ListPageAddress(int page, const std::string& letter);
std::string SearchPageAddress(const std::string& escapedKey);
std::string ChapterListAddress(const std::string& bookId, int page);
std::string MediaLookupAddress(const std::string& playQuery);
