#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// The path of the package document (.opf) that an EPUB's
// META-INF/container.xml names first; "" where it names none.
std::string EpubRootFile(std::string_view containerXml);

// The members of an EPUB that hold its text, as paths inside the zip: the
// manifest's XHTML and HTML documents, those of the spine first in its order,
// the others after them. opfPath is where the package document lies, against
// which its links are resolved. Empty where the XML is not readable.
std::vector<std::string> EpubContentDocuments(std::string_view opfXml, std::string_view opfPath);

} // namespace vorlix
