/*
 * Turns an XML device list into a flat list of products, each carrying a copy of its
 * manufacturer's details. Load reads the file into memory and hands it to LoadText, which parses
 * it and walks the tree through ParseNode and ParseChildren. The walk keeps its place in members,
 * not arguments: the last element, attribute and value seen, and one entry being filled. That
 * entry joins m_list when the next product or manufacturer starts, or at the end of LoadText.
 */
#include "config/device_definitions.h"

#include <climits>
#include <utility>

#include "config/xml_reader.h"
#include "platform/file.h"
#include "platform/format.h"

namespace {

// A decimal attribute as the C library reads it, limited to 32 bits.
std::int32_t DecimalValue(const std::string& text)
{
    long value = plat::AtoI(text);
    // Where long has 64 bits a plain cast could wrap; a value of 3000000000 is held at 2147483647
    // instead.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// The file was written on a system that stores line ends as CR LF; they are
// read as LF, as a text-mode read would give them.
std::string TextModeLineEnds(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: CR CR LF becomes CR LF, and a lone CR stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

CDeviceDefinitions::CDeviceDefinitions(const CDeviceDefinitions& other) : m_list(other.m_list) {}

CDeviceDefinitions& CDeviceDefinitions::operator=(const CDeviceDefinitions& other)
{
    if (this != &other)
        m_list = other.m_list;
    return *this;
}

void CDeviceDefinitions::Load(const std::string& path)
{
    plat::BinaryFile file;
    if (!file.Open(path, plat::BinaryFile::ModeRead))
        return;
    const std::int64_t length = file.Length();
    if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxFileSize)
        return;
    std::string text(static_cast<std::size_t>(length), '\0');
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the buffer is full,
    // the file ends or a read fails.
    while (got < text.size()) {
        const std::int64_t n = file.Read(text.data() + got, text.size() - got);
        if (n < 0)
            return;
        if (n == 0)
            break;   // the file shrank while read
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    LoadText(std::move(text));
}

void CDeviceDefinitions::LoadText(std::string text)
{
    if (text.empty() || text.size() > kMaxFileSize)
        return;
    CXMLFile xml;
    xml.SetText(TextModeLineEnds(std::move(text)));
    if (!xml.ParseAll("XML:ROOT"))
        return;
    // The walk's state lives in members, so what an earlier load left there must go before the
    // tree is visited.
    ResetReadState();
    ParseNode(xml.GetRoot());
    // No further tag follows the last product to push it, so it is still pending here.
    if (m_bProductPending) {
        m_list.push_back(m_entry);
        m_bProductPending = false;
    }
}

void CDeviceDefinitions::ResetReadState()
{
    m_strElement.clear();
    m_strAttribute.clear();
    m_strValue.clear();
    m_bInManufacturer = false;
    m_bProductPending = false;
    m_entry = CDeviceDefinition();
}

void CDeviceDefinitions::ParseNode(CXMLElement* node)
{
    ParseChildren(node, 0);
}

void CDeviceDefinitions::ParseChildren(CXMLElement* node, int depth)
{
    // The tree of a parsed file is never deeper than the reader allows; a
    // tree built by hand is cut off at the same depth.
    if (node == nullptr || depth > CXMLFile::kMaxDepth + 1)
        return;
    for (std::size_t n = 0; n < node->GetChildCount(); ++n) {
        CXMLElement* child = node->GetChild(n);
        switch (child->GetKind()) {
        case CXMLElement::Element:
            m_strElement = child->GetName();
            m_strAttribute.clear();
            m_strValue.clear();
            break;
        case CXMLElement::Attribute:
            m_strAttribute = child->GetName();
            m_strValue = child->GetValue();
            break;
        case CXMLElement::Text:
            // Without this, text after an attribute would count as that attribute's value and
            // could overwrite a pid or name.
            m_strAttribute.clear();
            m_strValue = child->GetName();
            break;
        default:
            break;
        }

        // The name is cleared once acted on, because the attributes visited next still see
        // m_strElement and would each start the manufacturer again.
        if (m_strElement == "manufacturer") {
            if (m_bProductPending) {
                m_list.push_back(m_entry);
                m_bProductPending = false;
            }
            m_bInManufacturer = true;
            m_strElement.clear();
        }
        if (m_strElement == "product") {
            if (m_bProductPending)
                m_list.push_back(m_entry);
            // m_entry is not reset here, so the manufacturer's mid, name and description carry
            // over to each of its products.
            m_bProductPending = true;
            m_strElement.clear();
        }

        // Both levels use "name": before the first product it is the manufacturer's, afterwards
        // the product's. Element texts need a non-empty value because the element itself is
        // visited first, with m_strValue just cleared.
        if (m_strAttribute == "mid" && m_bInManufacturer) {
            m_entry.m_nMid = DecimalValue(m_strValue);
        } else if (m_strAttribute == "name" && m_bInManufacturer && !m_bProductPending) {
            m_entry.m_strManufacturer = m_strValue;
        } else if (m_strElement == "description" && !m_strValue.empty() && m_bInManufacturer) {
            m_entry.m_strDescription = m_strValue;
        } else if (m_strAttribute == "pid" && m_bProductPending) {
            m_entry.m_nPid = DecimalValue(m_strValue);
        } else if (m_strAttribute == "name" && m_bProductPending) {
            m_entry.m_strProduct = m_strValue;
        } else if (m_strElement == "icon_file" && !m_strValue.empty() && m_bInManufacturer) {
            m_entry.m_strIconFile = m_strValue;
        } else if (m_strElement == "decoder" && !m_strValue.empty() && m_bProductPending) {
            m_entry.m_strDecoder = m_strValue;
        }

        ParseChildren(child, depth + 1);
    }
}

const CDeviceDefinition* CDeviceDefinitions::FindByPid(std::int32_t pid) const
{
    for (const auto& def : m_list)
        if (def.m_nPid == pid)
            return &def;
    // A result does not prove a match; compare m_nPid where that matters. The pointer goes stale
    // when the list changes.
    return m_list.empty() ? nullptr : &m_list.front();
}
