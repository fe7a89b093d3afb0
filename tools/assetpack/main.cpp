// assetpack CONTENT_DIR OUTPUT.cpp
// Packs every file of the local content folder into the C++ source of the built-in asset table:
// each file one brotli stream (quality 11, 22-bit window), HTML pages first, and for each page
// the SHA-256 source expressions of its inline scripts for the content-security policy.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Must match the placeholders of shell/assets.h; a placeholder inside a hashed script would
// change the script's text at serving time and so break its hash.
constexpr std::string_view kPlaceholders[] = {"__OSTRELIA_SCRIPT_NONCE__",
                                              "__OSTRELIA_STYLE_NONCE__"};

struct PackedFile {
    std::string key;
    std::vector<std::uint8_t> brotli;
    std::vector<std::string> script_hashes;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> compress(const std::string& data) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               out.data())) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

// "'sha256-" + standard Base64 (padded) of the digest + "'".
std::string sha256_source(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr)) {
        throw std::runtime_error("SHA-256 failed");
    }
    std::string base64(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                        static_cast<int>(length));
    base64.resize(static_cast<std::size_t>(written));
    return "'sha256-" + base64 + "'";
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The end of a start tag that begins at `at` ("<"), quoted attribute values skipped.
std::size_t tag_end(std::string_view html, std::size_t at) {
    char quote = 0;
    for (std::size_t i = at; i < html.size(); ++i) {
        if (quote) {
            if (html[i] == quote) quote = 0;
        } else if (html[i] == '"' || html[i] == '\'') {
            quote = html[i];
        } else if (html[i] == '>') {
            return i;
        }
    }
    throw std::runtime_error("unterminated tag");
}

bool has_src_attribute(std::string_view start_tag) {
    const std::string tag = lower(start_tag);
    for (std::size_t at = tag.find("src"); at != std::string::npos; at = tag.find("src", at + 1)) {
        const bool before = std::isspace(static_cast<unsigned char>(tag[at - 1]));
        const char after = at + 3 < tag.size() ? tag[at + 3] : '>';
        if (before && (after == '=' || after == '>' || after == '/' ||
                       std::isspace(static_cast<unsigned char>(after)))) {
            return true;
        }
    }
    return false;
}

// The text of every inline script element, exactly as stored: from the first character after
// the start tag to the last one before the end tag.
std::vector<std::string_view> inline_scripts(std::string_view html) {
    const std::string lowered = lower(html);
    std::vector<std::string_view> scripts;
    std::size_t at = 0;
    while ((at = lowered.find("<script", at)) != std::string::npos) {
        const char next = at + 7 < lowered.size() ? lowered[at + 7] : '\0';
        if (!(std::isspace(static_cast<unsigned char>(next)) || next == '>' || next == '/')) {
            at += 7;
            continue;
        }
        const std::size_t open_end = tag_end(html, at);
        const std::size_t close = lowered.find("</script", open_end + 1);
        if (close == std::string::npos) throw std::runtime_error("unterminated script element");
        if (!has_src_attribute(html.substr(at, open_end - at))) {
            scripts.push_back(html.substr(open_end + 1, close - open_end - 1));
        }
        at = close + 8;
    }
    return scripts;
}

PackedFile pack(const fs::path& root, const fs::path& path) {
    PackedFile file;
    file.key = "/" + fs::relative(path, root).generic_string();
    const std::string data = read_file(path);
    file.brotli = compress(data);
    if (file.key.ends_with(".html")) {
        for (std::string_view script : inline_scripts(data)) {
            for (std::string_view placeholder : kPlaceholders) {
                if (script.find(placeholder) != std::string_view::npos) {
                    throw std::runtime_error(file.key +
                                             ": a nonce placeholder inside an inline script");
                }
            }
            file.script_hashes.push_back(sha256_source(script));
        }
    }
    return file;
}

// Pages first, then the other files, each group by key.
std::vector<PackedFile> pack_folder(const fs::path& root) {
    std::vector<PackedFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(pack(root, entry.path()));
    }
    std::sort(files.begin(), files.end(), [](const PackedFile& a, const PackedFile& b) {
        const bool a_page = a.key.ends_with(".html"), b_page = b.key.ends_with(".html");
        return a_page != b_page ? a_page : a.key < b.key;
    });
    return files;
}

// Keys and hashes hold no character that needs escaping beyond these.
std::string cpp_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void write_source(std::ostream& out, const std::vector<PackedFile>& files) {
    out << "// Generated by assetpack from the local content folder; do not edit.\n"
           "#include <cstdint>\n\n#include \"embedded_assets.h\"\n\nnamespace ostrelia "
           "{\nnamespace {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "\n// " << files[i].key << "\nconstexpr std::uint8_t file_" << i << "[] = {";
        for (std::size_t b = 0; b < files[i].brotli.size(); ++b) {
            out << (b % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(files[i].brotli[b])
                << ',';
        }
        out << "\n};\n";
    }
    out << "\n}  // namespace\n\nshell::AssetTable embedded_assets() {\n"
           "    std::vector<shell::EmbeddedFile> files{\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "        {" << cpp_string(files[i].key) << ", file_" << i << "},\n";
    }
    out << "    };\n    std::vector<std::pair<std::string, std::vector<shell::PolicyHash>>> "
           "pages{\n";
    for (const PackedFile& file : files) {
        if (file.script_hashes.empty()) continue;
        out << "        {" << cpp_string(file.key) << ", {";
        for (const std::string& hash : file.script_hashes) {
            out << "{shell::PolicyHash::Kind::Script, " << cpp_string(hash) << "}, ";
        }
        out << "}},\n";
    }
    out << "    };\n    return shell::AssetTable(std::move(files), {}, std::move(pages));\n}\n\n"
           "}  // namespace ostrelia\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: assetpack CONTENT_DIR OUTPUT.cpp\n";
        return 2;
    }
    try {
        const std::vector<PackedFile> files = pack_folder(argv[1]);
        std::ostringstream source;
        write_source(source, files);
        const fs::path output = argv[2];
        const fs::path partial = output.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary);
            out << source.str();
            if (!out.flush()) throw std::runtime_error("cannot write " + partial.string());
        }
        fs::rename(partial, output);
    } catch (const std::exception& error) {
        std::cerr << "assetpack: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
