// Seeds of fuzz_device_definitions: the definitions the program ships, and
// texts with comments, declarations, nesting and entities.
#include <fstream>
#include <sstream>

#include "seed_writer.h"

QUMO_FUZZ_SEEDS(device_definitions)
{
    std::vector<fuzzseeds::Seed> seeds;
    // Binary mode keeps the line ends of the shipped file as they are, and the path is joined to
    // the source directory at compile time. If the file does not open, text stays empty and the
    // seed is still added, without content.
    std::ifstream shipped(QUMO_SOURCE_DIR "/resources/device_definitions.xml", std::ios::binary);
    std::stringstream text;
    text << shipped.rdbuf();
    seeds.emplace_back("shipped", fuzzseeds::FromText(text.str()));
    seeds.emplace_back("comments_and_declarations",
                       fuzzseeds::FromText("<?xml version=\"1.0\"?>\r\n<!-- list -->\r\n<!DOCTYPE x>\r\n"
                                           "<manufacturer mid=\"7\" name='Single &amp; quoted'>\r\n"
                                           "<description>A &lt;b&gt; text</description><icon_file/>\r\n"
                                           "<product pid=\"70\" name=\"P\"><decoder>ct</decoder></product>\r\n"
                                           "</manufacturer>\r\n"));
    // Puts the manufacturer two levels down, with a negative pid, an empty name, a product without
    // a name and a pid of 99999999999, which does not fit in 32 bits.
    seeds.emplace_back("nested", fuzzseeds::FromText("<list><group><manufacturer mid=\"3\" name=\"M\"><product "
                                                     "pid=\"-5\" name=\"\"></product><product pid=\"99999999999\">"
                                                     "</product></manufacturer></group></list>"));
    return seeds;
}
