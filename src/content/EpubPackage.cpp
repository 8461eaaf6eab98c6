/*
 * Reads an EPUB's container and package XML with expat to find the members that hold its text.
 * ParseSmallXml hands each start tag's local name and attributes to a callback. EpubRootFile keeps
 * the first rootfile's full-path. EpubContentDocuments gathers the XHTML and HTML manifest items
 * and the spine's idrefs, then lists spine documents first and the other manifest documents after,
 * each path once. Resolve turns every link into a normalized path inside the zip.
 */
#include "content/EpubPackage.h"

#include <expat.h>

#include <map>
#include <set>

#include "platform/AsciiCase.h"

namespace vorlix {

namespace {

// The name of an element or attribute without its prefix.
std::string_view LocalName(std::string_view name)
{
    // Only the last colon counts: "opf:item" gives "item", and a name without a colon is returned
    // whole.
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Expat passes attributes as a null-ended array of name/value pairs; the first pair whose local
// name matches wins, and an absent attribute reads the same as an empty one.
std::string_view Attribute(const XML_Char** attributes, std::string_view name)
{
    for (const XML_Char** a = attributes; a[0] && a[1]; a += 2)
        if (LocalName(a[0]) == name)
            return a[1];
    return {};
}

// Parses a small XML text whole, each start tag to onStart; false where it is
// not well-formed. Entity declarations are refused: no package needs them.
template <typename OnStart>
bool ParseSmallXml(std::string_view xml, OnStart onStart)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    // The handlers are captureless lambdas turned into C function pointers, so the callback and
    // the parser reach them through this user data.
    struct State {
        OnStart* onStart;
        XML_Parser parser;
        bool refused = false;
    } state{&onStart, parser};
    XML_SetUserData(parser, &state);
    XML_SetStartElementHandler(parser, [](void* d, const XML_Char* name, const XML_Char** attributes) {
        (*static_cast<State*>(d)->onStart)(LocalName(name), attributes);
    });
    // Stopping the parser here makes XML_Parse return an error, and refused is checked as well.
    XML_SetEntityDeclHandler(parser, [](void* d, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                                        const XML_Char*, const XML_Char*) {
        auto* s = static_cast<State*>(d);
        s->refused = true;
        XML_StopParser(s->parser, XML_FALSE);
    });
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The size check keeps the int cast of the length from overflowing. XML_TRUE marks this as the
    // last piece, so a cut-off document fails.
    const bool ok = xml.size() < (size_t(1) << 30) && XML_Parse(parser, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok && !state.refused;
}

// A link of the manifest as a path inside the zip: its fragment dropped,
// %XX decoded, "." and ".." resolved against the package document's folder.
std::string Resolve(std::string_view href, std::string_view opfPath)
{
    // "ch1.xhtml#p3" becomes "ch1.xhtml".
    href = href.substr(0, href.find('#'));
    std::string decoded;
    for (size_t i = 0; i < href.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it ("a%20b" gives "a b"); otherwise it
        // is kept as it is.
        if (href[i] == '%' && i + 2 < href.size() && HexDigitValue(href[i + 1]) >= 0 && HexDigitValue(href[i + 2]) >= 0) {
            decoded += char(HexDigitValue(href[i + 1]) * 16 + HexDigitValue(href[i + 2]));
            i += 2;
        } else {
            decoded += href[i];
        }
    }
    std::vector<std::string> parts;
    const size_t slash = opfPath.rfind('/');
    // The package document's folder, with its slash, is put in front unless the link starts with
    // '/' or that document lies at the zip's root: "OEBPS/content.opf" and "../text/c.xhtml" give
    // "OEBPS/../text/c.xhtml".
    const std::string joined = (slash == std::string_view::npos || decoded.starts_with('/') ? std::string() : std::string(opfPath.substr(0, slash + 1))) + decoded;
    // "<=" lets the segment after the last slash be handled. ".." drops the previous segment, or
    // nothing at the root, and empty and "." segments are skipped, so the example above ends as
    // "text/c.xhtml".
    for (size_t at = 0; at <= joined.size();) {
        size_t end = joined.find('/', at);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

bool IsContentType(std::string_view mediaType)
{
    return mediaType == "application/xhtml+xml" || mediaType == "text/html";
}

} // namespace

std::string EpubRootFile(std::string_view containerXml)
{
    std::string path;
    // The parse result is not checked, so a full-path met before a later error is still returned;
    // with none, Resolve("") gives "".
    ParseSmallXml(containerXml, [&](std::string_view name, const XML_Char** attributes) {
        if (name == "rootfile" && path.empty())
            path = Attribute(attributes, "full-path");
    });
    return Resolve(path, "");
}

std::vector<std::string> EpubContentDocuments(std::string_view opfXml, std::string_view opfPath)
{
    std::map<std::string, std::string, std::less<>> content; // id -> path
    std::vector<std::string> manifest, spine;
    const bool ok = ParseSmallXml(opfXml, [&](std::string_view name, const XML_Char** attributes) {
        if (name == "item" && IsContentType(Attribute(attributes, "media-type"))) {
            const std::string path = Resolve(Attribute(attributes, "href"), opfPath);
            // emplace keeps the first item of a repeated id.
            content.emplace(std::string(Attribute(attributes, "id")), path);
            manifest.push_back(path);
        } else if (name == "itemref") {
            spine.emplace_back(Attribute(attributes, "idref"));
        }
    });
    // Any parse failure drops everything gathered.
    if (!ok)
        return {};
    std::vector<std::string> documents;
    std::set<std::string, std::less<>> taken;
    for (const std::string& id : spine) {
        const auto item = content.find(id);
        // Idrefs that name no content item are skipped, and taken keeps one copy of a path
        // repeated in the spine or shared by two ids.
        if (item != content.end() && taken.insert(item->second).second)
            documents.push_back(item->second);
    }
    for (const std::string& path : manifest)
        if (taken.insert(path).second)
            documents.push_back(path);
    return documents;
}

} // namespace vorlix
