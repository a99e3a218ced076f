// Checks of URI text by outside programs: Python's urllib and rfc3986, and base64.
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/URIParseResult.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::runCommand;
using testsupport::shellQuote;

// The newline that ends the last line adds no empty entry, so 256 printed lines give exactly 256
// entries, while empty lines in between are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

TEST(URIOutsideCheck, PercentEncodeOfEveryByteMatchesPythonQuote) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    // Each value is quoted as a one-byte bytes object, as a str character above 127 would become
    // two UTF-8 bytes. "!" is missing from the safe list, so both sides must write it as %21.
    const auto result = runCommand("python3 -c " + shellQuote("import urllib.parse\n"
                                                              "for b in range(256):\n"
                                                              "    print(urllib.parse.quote(bytes([b]), "
                                                              "safe=\":/?#@$&'()*+,;=\"))\n"));
    ASSERT_EQ(result.exitCode, 0);
    const auto expected = lines(result.output);
    // Fatal, because the loop below indexes expected by byte value.
    ASSERT_EQ(expected.size(), 256u);
    // The counter is an int, since an unsigned char would wrap at 255 and never end the loop. The
    // one-character string also carries byte 0.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(moxx::URIUtils::percentEncode(std::string(1, static_cast<char>(b))), expected[b]) << "byte " << b;
    // A whole text at once, the wide form through UTF-8.
    const auto word = runCommand("python3 -c " + shellQuote("import urllib.parse\n"
                                                            "print(urllib.parse.quote('caf\\u00e9 [x]%/y', "
                                                            "safe=\":/?#@$&'()*+,;=\"))\n"));
    // The accented letter becomes its two UTF-8 bytes, so the line reads caf%C3%A9%20%5Bx%5D%25/y.
    // The added newline matches the one print writes, and the output is plain ASCII, so widening
    // it character by character is enough.
    EXPECT_EQ(moxx::URIUtils::percentEncode(std::wstring(L"caf\u00e9 [x]%/y")) + L"\n",
              std::wstring(word.output.begin(), word.output.end()));
}

TEST(URIOutsideCheck, Base64DataURIDecodesBackWithBase64Tool) {
    if (!testsupport::haveProgram("base64"))
        MOX_SKIP_WITHOUT_CHECKER("base64 not installed");
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(4711);
    testsupport::TempDir dir;
    // Sizes 1, 2 and 3 end in "==", "=" and no padding; 1000 and 4099 both leave one byte over
    // after whole groups of three.
    for (std::size_t size : {0u, 1u, 2u, 3u, 1000u, 4099u}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> bytes(size);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(random());
        const auto uri = moxx::URIUtils::createDataURI("application/octet-stream", true, bytes.data(), bytes.size());
        ASSERT_TRUE(uri->isValid());
        const std::string text = uri->getUTF8String();
        const std::string prefix = "data:application/octet-stream;base64,";
        ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0);
        const auto encoded = dir.path() / "payload.b64";
        const auto decoded = dir.path() / "payload.bin";
        const std::string payload = text.substr(prefix.size());
        testsupport::writeFileBytes(encoded, payload.data(), payload.size());
        // Both file names are used again for each size; the shell's ">" empties the old output
        // first, so bytes of an earlier size cannot remain.
        ASSERT_EQ(
            runCommand("base64 -d " + shellQuote(encoded.string()) + " > " + shellQuote(decoded.string())).exitCode, 0);
        EXPECT_EQ(testsupport::readFileBytes(decoded), bytes);
    }
}

// The plain (not composite) rows of the URI table, split by an independent RFC 3986 parser. Our
// raw parts must agree with it wherever it accepts the text as a URI with a scheme.
TEST(URIOutsideCheck, PlainURIPartsMatchRFC3986Package) {
    // The probe and the script run under this same interpreter, because a package installed for
    // one python3 need not be there for another.
    const char* python = "/usr/bin/python3";
    if (runCommand(std::string(python) + " -c 'import rfc3986' 2>/dev/null").exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("python3-rfc3986 not installed");
    const std::vector<std::string> texts = {
        "file:/C:/data/a.obj",
        "file://srv/share/a.obj",
        "file:/tmp/a.obj?x=1",
        "FILE:C:/a.obj",
        "builtin:cube",
        "file:/a%20b/c%C3%A9.png",
        "file:/a.png?",
        "http://h/p?x=1",
        "C:/x.png",
        "a:b",
        "http://u@h:8080/p/q.png?x#y",
        "http://h?q",
        "http://[::1]:80/x.png",
        "memory://2a0/10.raw#off=4&len=8",
        "x:#f",
        "data:text/plain;base64,AA==",
        "unc://srv/share/d/f.txt",
        "a:b?c?d",
        "mailto:someone@example.com",
        "urn:isbn:0451450523",
    };
    testsupport::TempDir dir;
    const auto input = dir.path() / "uris.txt";
    std::string all;
    for (const auto& t : texts)
        all += t + "\n";
    testsupport::writeFileBytes(input, all.data(), all.size());
    const std::string script = "import sys, rfc3986\n"
                               "from rfc3986 import validators, exceptions\n"
                               "for line in open(sys.argv[1]):\n"
                               "    u = rfc3986.uri_reference(line.rstrip('\\n'))\n"
                               "    v = validators.Validator().require_presence_of('scheme')\n"
                               "    v = v.check_validity_of('scheme','userinfo','host','port','path','query',"
                               "'fragment')\n"
                               "    try:\n"
                               "        v.validate(u); ok = '1'\n"
                               "    except exceptions.ValidationError:\n"
                               "        ok = '0'\n"
                               "    parts = [u.scheme, u.userinfo, u.host, u.port, u.path, u.query, u.fragment]\n"
                               "    print('\\t'.join([ok] + [p or '' for p in parts]))\n";
    const auto result =
        runCommand(std::string(python) + " -c " + shellQuote(script) + " " + shellQuote(input.string()));
    ASSERT_EQ(result.exitCode, 0);
    const auto answers = lines(result.output);
    ASSERT_EQ(answers.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        std::vector<std::string> fields;
        std::string field;
        std::istringstream in(answers[i]);
        while (std::getline(in, field, '\t'))
            fields.push_back(field);
        // getline yields no field after a final tab, so "builtin:cube", with its empty query and
        // fragment, splits into seven fields. Padding to eight keeps fields[7] in range.
        fields.resize(8);
        ASSERT_EQ(fields[0], "1") << "the outside parser refuses a row we treat as valid";
        // The parts compared are undecoded: the path of "file:/a%20b/c%C3%A9.png" keeps its
        // escapes on both sides, and "file:/C:/data/a.obj" keeps the slash before the drive, which
        // getPath drops.
        const auto parsed = resources::URIParseResult::parse(texts[i]);
        ASSERT_TRUE(parsed->isValid());
        EXPECT_EQ(parsed->scheme(), fields[1]);
        EXPECT_EQ(parsed->userInfo(), fields[2]);
        EXPECT_EQ(parsed->host(), fields[3]);
        EXPECT_EQ(parsed->port(), fields[4]);
        EXPECT_EQ(parsed->path(), fields[5]);
        EXPECT_EQ(parsed->query(), fields[6]);
        EXPECT_EQ(parsed->fragment(), fields[7]);
        // And the URI object says valid too.
        EXPECT_TRUE(moxx::URI::create(std::wstring(texts[i].begin(), texts[i].end()))->isValid());
    }
}

} // namespace
