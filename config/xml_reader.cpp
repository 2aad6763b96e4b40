#include "config/xml_reader.h"

#include <utility>

CXMLElement::CXMLElement(int kind, std::string name, std::string value)
    : m_nKind(kind), m_strName(std::move(name)), m_strValue(std::move(value))
{
}

CXMLElement::~CXMLElement() = default;

CXMLElement* CXMLElement::AddChild(std::unique_ptr<CXMLElement> child)
{
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

CXMLElement* CXMLElement::GetChild(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

CXMLElement* CXMLElement::GetFirstChild()
{
    m_cursor = 0;
    return GetNextChild();
}

CXMLElement* CXMLElement::GetNextChild()
{
    if (m_cursor >= m_children.size())
        return nullptr;
    return m_children[m_cursor++].get();
}

namespace {

// Blanks end tag and attribute names. Line ends count as blanks, so that a
// start tag or an attribute may begin on a new line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

}  // namespace

CXMLFile::CXMLFile() = default;
CXMLFile::~CXMLFile() = default;

void CXMLFile::SetText(std::string text)
{
    m_root.reset();
    m_text = std::move(text);
}

bool CXMLFile::ParseAll(const std::string& rootName)
{
    m_root = std::make_unique<CXMLElement>(CXMLElement::Element, rootName);
    return Parse(m_root.get(), 0, m_text.size());
}

bool CXMLFile::Parse(CXMLElement* parent, std::size_t first, std::size_t last)
{
    if (parent == nullptr)
        return false;
    if (last > m_text.size())
        last = m_text.size();
    if (first > last)
        return false;
    return ParseRange(parent, first, last, 0, false);
}

bool CXMLFile::ParseRange(CXMLElement* parent, std::size_t first, std::size_t last, int depth, bool inStartTag)
{
    if (depth > kMaxDepth)
        return false;

    const std::string_view text(m_text);
    const std::string_view range = text.substr(first, last - first);

    // A range without any tag is one text node, kept exactly as it stands.
    // When the range begins inside its element's start tag, the attributes
    // before the tag's ">" are read first and the text is what follows it.
    const bool leaf = range.find('<') == std::string_view::npos;
    if (leaf && (!inStartTag || range.find('>') == std::string_view::npos)) {
        parent->AddChild(std::make_unique<CXMLElement>(CXMLElement::Text, std::string(range)));
        return true;
    }

    enum class Scan { Normal, AwaitQuote, InValue };
    Scan scan = Scan::Normal;
    char quote = 0;
    std::string token;          // the word an "=" would name
    std::string attrName;
    std::string attrValue;

    bool open = false;          // an element is open at this level
    std::string openName;
    std::string closing;        // "/" + openName
    std::size_t contentStart = 0;
    bool contentInTag = false;  // the content begins with the start tag's attributes

    std::size_t i = first;
    while (i < last) {
        const char c = text[i];

        if (scan == Scan::InValue) {
            if (c == quote) {
                parent->AddChild(std::make_unique<CXMLElement>(CXMLElement::Attribute, std::move(attrName),
                                                               std::move(attrValue)));
                attrName.clear();
                attrValue.clear();
                scan = Scan::Normal;
            } else {
                attrValue.push_back(c);
            }
            ++i;
            continue;
        }
        if (scan == Scan::AwaitQuote) {
            if (IsQuote(c)) {
                quote = c;
                scan = Scan::InValue;
                ++i;
                continue;
            }
            if (c == '<' || c == '>') {
                // "name=" without a quoted value: no attribute.
                scan = Scan::Normal;
                attrName.clear();
            } else {
                ++i;
                continue;
            }
        }

        if (leaf && c == '>') {
            parent->AddChild(std::make_unique<CXMLElement>(CXMLElement::Text, std::string(text.substr(i + 1, last - i - 1))));
            return true;
        }

        if (c == '<') {
            token.clear();
            std::size_t j = i + 1;
            if (j < last && (text[j] == '!' || text[j] == '?')) {
                // Comment or declaration: no name; its inside is scanned on.
                i = j + 1;
                continue;
            }
            while (j < last && !IsBlank(text[j]) && text[j] != '>')
                ++j;
            const std::string_view name = text.substr(i + 1, j - (i + 1));
            if (!name.empty()) {
                if (!open) {
                    open = true;
                    openName.assign(name);
                    closing = "/" + openName;
                    // The content starts after the character that ended the name,
                    // so it carries the rest of the start tag with its attributes.
                    contentStart = j < last ? j + 1 : last;
                    contentInTag = j < last && text[j] != '>';
                } else if (name == closing) {
                    CXMLElement* node =
                        parent->AddChild(std::make_unique<CXMLElement>(CXMLElement::Element, openName));
                    if (!ParseRange(node, contentStart, i, depth + 1, contentInTag))
                        return false;
                    open = false;
                }
            }
            i = j < last ? j + 1 : last;
            continue;
        }

        if (!open) {
            if (c == '=') {
                attrName = std::move(token);
                token.clear();
                attrValue.clear();
                scan = Scan::AwaitQuote;
            } else if (IsBlank(c) || c == '>' || c == '?' || c == '!') {
                token.clear();
            } else if (!IsQuote(c)) {
                token.push_back(c);
            }
        }
        ++i;
    }
    return leaf || !open;
}
