// Writes a file's bytes as a C++ array, so the artwork is part of the library that shows
// it and cannot go missing at run time.
//
// usage: embed_bytes INPUT OUTPUT.cpp NAMESPACE NAME
// defines  extern const std::uint8_t NAME[];  and  extern const std::size_t NAMESize;

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: embed_bytes INPUT OUTPUT.cpp NAMESPACE NAME\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed_bytes: %s: cannot open\n", argv[1]);
    return 1;
  }
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  std::ofstream out(argv[2], std::ios::trunc);
  const std::string name = argv[4];
  out << "// Generated from " << argv[1] << "; edit the source, not this file.\n"
      << "#include <cstddef>\n#include <cstdint>\n\nnamespace " << argv[3] << " {\n\n"
      << "extern const std::uint8_t " << name << "[];\n"
      << "extern const std::size_t " << name << "Size;\n"
      << "const std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  // An empty input would make an empty array, which C++ does not allow.
  if (bytes.empty()) out << " 0";
  out << "\n};\nconst std::size_t " << name << "Size = " << bytes.size() << ";\n\n}\n";
  if (!out.flush()) {
    std::fprintf(stderr, "embed_bytes: %s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
