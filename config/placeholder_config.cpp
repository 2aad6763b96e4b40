// Keeps the config library non-empty until its first sources land.
namespace config_detail { int placeholder_config = 0; }
