// The program's own small XML reader: it turns a text into a tree of
// elements, attributes and texts. It knows only what the device definitions
// file needs: start and closing tags, attributes in single or double quotes,
// plain text content. Comments and declarations ("<!", "<?") open nothing;
// entities are not translated and text is not trimmed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CXMLElement {
public:
    enum Kind { Element = 1, Attribute = 2, Text = 3 };

    CXMLElement(int kind, std::string name, std::string value = {});
    virtual ~CXMLElement();
    CXMLElement(const CXMLElement&) = delete;
    CXMLElement& operator=(const CXMLElement&) = delete;

    int GetKind() const { return m_nKind; }
    // Element and attribute name; for a text node, the text.
    const std::string& GetName() const { return m_strName; }
    // Attribute value (empty for the other kinds).
    const std::string& GetValue() const { return m_strValue; }

    // Appends a child and returns it; the node owns its children.
    CXMLElement* AddChild(std::unique_ptr<CXMLElement> child);
    std::size_t GetChildCount() const { return m_children.size(); }
    // Child by position, nullptr past the end.
    CXMLElement* GetChild(std::size_t index) const;

    // Iteration over the children: the first child (or nullptr), then each
    // following one until nullptr.
    CXMLElement* GetFirstChild();
    CXMLElement* GetNextChild();

private:
    int m_nKind;
    std::string m_strName;
    std::vector<std::unique_ptr<CXMLElement>> m_children;
    std::size_t m_cursor = 0;
    std::string m_strValue;
};

class CXMLFile {
public:
    // Elements nested deeper than this make the parse fail, so a hostile text
    // cannot exhaust the stack.
    static constexpr int kMaxDepth = 200;

    CXMLFile();
    virtual ~CXMLFile();
    CXMLFile(const CXMLFile&) = delete;
    CXMLFile& operator=(const CXMLFile&) = delete;

    // Takes the text to parse (replacing any earlier one and its tree).
    void SetText(std::string text);
    const std::string& GetText() const { return m_text; }
    std::size_t GetSize() const { return m_text.size(); }

    // Parses the whole text into a new root element of the given name; true
    // when the text parsed. The root (with whatever was parsed) stays
    // available through GetRoot() either way.
    bool ParseAll(const std::string& rootName);
    CXMLElement* GetRoot() const { return m_root.get(); }

    // Parses the text between first (inclusive) and last (exclusive) into
    // children of parent. False when an element opened in the range is not
    // closed in it, or a nested range fails.
    bool Parse(CXMLElement* parent, std::size_t first, std::size_t last);

private:
    bool ParseRange(CXMLElement* parent, std::size_t first, std::size_t last, int depth, bool inStartTag);

    std::string m_text;
    std::unique_ptr<CXMLElement> m_root;
};
