// The auxiliary devices a station can carry, read from
// "device_definitions.xml": one entry per product, with the identifiers,
// names, description and icon of its manufacturer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CXMLElement;

class CDeviceDefinition {
public:
    CDeviceDefinition() = default;
    virtual ~CDeviceDefinition() = default;
    CDeviceDefinition(const CDeviceDefinition&) = default;
    CDeviceDefinition& operator=(const CDeviceDefinition&) = default;

    std::int32_t m_nPid = 0;             // "pid" of the product
    std::string m_strProduct;            // "name" of the product
    std::int32_t m_nMid = 0;             // "mid" of the manufacturer
    std::string m_strManufacturer;       // "name" of the manufacturer
    std::string m_strDescription;        // text of the manufacturer's "description"
    std::int32_t m_nExtra[4] = {0, 0, 0, 0};   // not in the file; the station record uses the first two
    std::string m_strIconFile;           // text of the manufacturer's "icon_file"
    std::string m_strDecoder;            // text of the product's "decoder"
};

class CDeviceDefinitions {
public:
    // The file the program reads beside itself.
    static constexpr const char* kFileName = "device_definitions.xml";
    // Larger files are not read: a definitions file is a few kilobytes.
    static constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

    CDeviceDefinitions() = default;
    virtual ~CDeviceDefinitions() = default;
    // Copies carry the list only.
    CDeviceDefinitions(const CDeviceDefinitions& other);
    CDeviceDefinitions& operator=(const CDeviceDefinitions& other);

    // Reads the file and appends its products to the list. A missing,
    // unreadable, oversized or malformed file adds nothing.
    void Load(const std::string& path);
    // The same for a text already in memory (line ends as in the file).
    void LoadText(std::string text);

    // Walks a parsed tree and appends the products it describes (see Load).
    void ParseNode(CXMLElement* node);

    std::size_t GetCount() const { return m_list.size(); }
    const CDeviceDefinition& GetAt(std::size_t index) const { return m_list.at(index); }
    const std::vector<CDeviceDefinition>& GetList() const { return m_list; }
    void RemoveAll() { m_list.clear(); }
    void Add(const CDeviceDefinition& def) { m_list.push_back(def); }

    // The first entry with the product identifier, else the first entry of
    // the list; nullptr when the list is empty.
    const CDeviceDefinition* FindByPid(std::int32_t pid) const;

private:
    void ResetReadState();
    void ParseChildren(CXMLElement* node, int depth);

    std::vector<CDeviceDefinition> m_list;

    // Reading state.
    std::string m_strElement;
    std::string m_strAttribute;
    std::string m_strValue;
    bool m_bInManufacturer = false;
    bool m_bProductPending = false;
    CDeviceDefinition m_entry;
};
