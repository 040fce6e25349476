// The record serialiser: every record type round-trips through strings, streams and files; the
// declarations name the right encodings; readers give nothing on any failure; annotations steer
// the serialiser and leave the SOAP wire alone; hostile documents neither crash nor hang.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "BaseService/Utils/SerializationUtils.h"
#include "BaseService/WebServices/ClientServices/ClientServiceRecords.h"
#include "BaseService/WebServices/ProductService/ProductResultRecords.h"
#include "tests/BaseService/WebServices/Codec/AllRecords.h"
#include "tests/BaseService/WebServices/Codec/RecordFiller.h"
#include "tests/support/TempDir.h"

namespace BaseService::WebServices {
namespace {

// A record with both annotations, a derived one that inherits them, and a chain that nests.
struct Annotated {
  std::optional<std::string> Name;
  // Marked XmlIgnore in the member table: the serialiser skips it in both directions, while the
  // SOAP wire carries it.
  std::optional<std::string> Cache;
  std::int32_t Count = 0;
  bool CountSpecified = false;
  // Compares Cache as well, so a test that expects the serialiser to drop Cache must clear it in
  // the expected value first.
  bool operator==(const Annotated&) const = default;
};

// Declares no annotations of its own. Its defaulted comparison includes the Annotated part.
struct DerivedAnnotated : Annotated {
  std::optional<std::string> Extra;
  bool operator==(const DerivedAnnotated&) const = default;
};

struct Chain {
  std::optional<std::string> Label;
  // A record cannot hold an optional of itself, since its type is still incomplete here; Box makes
  // the nesting possible.
  Box<Chain> Next;
  bool operator==(const Chain&) const = default;
};

}  // namespace

// A specialisation has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed above and opened again after the tables.
template <>
struct RecordMeta<Annotated> {
  using R = Annotated;
  using Base = NoBase;
  static constexpr std::string_view kName = "Annotated";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // Order matters to the tests, which fetch entries by index: 0 is Name, 1 is Cache, 2 is Count.
  // Count is wrapped in two XmlElement names to show which one wins.
  static constexpr auto kMembers = std::tuple{
      XmlElement("DisplayName", Nillable("Name", &R::Name)),
      XmlIgnore(Nillable("Cache", &R::Cache)),
      XmlElement("Outer", XmlElement("Inner", Flagged("Count", &R::Count, &R::CountSpecified))),
  };
};

template <>
struct RecordMeta<DerivedAnnotated> {
  using R = DerivedAnnotated;
  using Base = Annotated;
  static constexpr std::string_view kName = "DerivedAnnotated";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  // Lists only the record's own member. Those of Annotated are reached through Base, together with
  // their annotations.
  static constexpr auto kMembers = std::tuple{Nillable("Extra", &R::Extra)};
};

template <>
struct RecordMeta<Chain> {
  using R = Chain;
  using Base = NoBase;
  static constexpr std::string_view kName = "Chain";
  static constexpr std::string_view kNamespace = Xmlns::kBusinessObject;
  static constexpr auto kMembers =
      std::tuple{Nillable("Label", &R::Label), Nillable("Next", &R::Next)};
};

namespace {

using Utils::SerializationUtils;

template <class T>
class SerializationUtilsRoundTripTest : public ::testing::Test {};

using BaseService::WebServices::codectest::AllRecords;
using BaseService::WebServices::codectest::RecordNames;

// Instantiates the suite once for each type in AllRecords, so a record type added to that list is
// tested without any change here. RecordNames supplies the readable test names.
TYPED_TEST_SUITE(SerializationUtilsRoundTripTest, AllRecords, RecordNames);

// Each record goes through UTF-8 text, UTF-16 text with and without a declaration, and a stream.
// The empty record matters as much as the filled one: absent members must come back absent.
TYPED_TEST(SerializationUtilsRoundTripTest, FilledAndEmptyRecordsReadBackEqualFromEveryForm) {
  TypeParam filled{};
  codectest::RecordFiller().Fill(filled);
  for (const TypeParam& original : {filled, TypeParam{}}) {
    const std::string utf8 = SerializationUtils::SerializeObjectToStringSimple(original);
    // Compares an optional with a record. An empty optional equals no record, so a failed read
    // fails here without being dereferenced.
    EXPECT_TRUE(SerializationUtils::DeserializeObjectFromString<TypeParam>(utf8) == original)
        << utf8;
    for (const bool omit : {true, false}) {
      const std::u16string utf16 = SerializationUtils::SerializeObjectToString(original, omit);
      EXPECT_TRUE(SerializationUtils::DeserializeObjectFromString<TypeParam>(utf16) == original);
    }
    std::stringstream stream = SerializationUtils::SerializeObjectToStream(original);
    stream.seekg(0);
    EXPECT_TRUE(SerializationUtils::DeserializeObjectFromString<TypeParam>(stream.str()) ==
                original);
  }
}

TEST(SerializationUtilsTest, AFileWrittenBySerializeObjectToFileReadsBack) {
  const pailtap::test::TempDir dir("serialization");
  SaveResultRequest original{};
  codectest::RecordFiller().Fill(original);
  const std::string path = (dir / "result.xml").string();
  {
    // The temporary stream closes at the end of this statement, before the serialiser opens the
    // file. If the old content were not cut off, the remaining x characters would follow the
    // document and spoil the read.
    std::ofstream(path) << std::string(100000, 'x');  // a longer old file is replaced whole
  }
  SerializationUtils::SerializeObjectToFile(path, original);
  const auto read = SerializationUtils::DeSerializeObjectFromFile<SaveResultRequest>(path);
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == original);

  // The two-argument form writes, as it always has.
  SaveResultRequest other{};
  // A value that differs from the first record, so a file left unchanged by the call below would
  // be noticed.
  other.Cid = "written by the odd one";
  SerializationUtils::DeSerializeObjectFromFile(path, other);
  EXPECT_TRUE(SerializationUtils::DeSerializeObjectFromFile<SaveResultRequest>(path) == other);

  // Writing into a missing directory throws, in contrast to the readers, which report failure as
  // an empty optional.
  EXPECT_THROW(SerializationUtils::SerializeObjectToFile((dir / "no/such/dir.xml").string(), other),
               std::system_error);
}

TEST(SerializationUtilsTest, DeclarationsNameTheEncodingOfTheTextTheyHead) {
  SettingsForProductAndClientRequest r{};
  // This letter is U+010D: one unit in UTF-16, the two bytes C4 8D in UTF-8. It shows that the
  // text really is in the encoding its declaration names.
  r.Cid = "č";
  const std::u16string withDecl = SerializationUtils::SerializeObjectToString(r, false);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(withDecl.rfind(u"<?xml version=\"1.0\" encoding=\"utf-16\"?>", 0), 0u);
  const std::u16string without = SerializationUtils::SerializeObjectToString(r, true);
  EXPECT_EQ(without.find(u"<?xml"), std::u16string::npos);
  EXPECT_EQ(without.rfind(u"<SettingsForProductAndClientRequest", 0), 0u);
  EXPECT_NE(without.find(u"<Cid>\u010D</Cid>"), std::u16string::npos);

  const std::string simple = SerializationUtils::SerializeObjectToStringSimple(r);
  EXPECT_EQ(simple.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  EXPECT_NE(simple.find("<Cid>\xC4\x8D</Cid>"), std::string::npos);
  // An absent text member is written as a nil element, not left out.
  EXPECT_NE(simple.find("<Pid xsi:nil=\"true\" />"), std::string::npos);
  EXPECT_EQ(SerializationUtils::Utf8StringWriter::Encoding(), "utf-8");
}

TEST(SerializationUtilsTest, StreamIsLeftAtTheEndOfItsData) {
  BaseParamMinimalExport r{};
  r.ParamName = "n";
  std::stringstream stream = SerializationUtils::SerializeObjectToStream(r);
  const std::string expected = SerializationUtils::SerializeObjectToStringSimple(r);
  // Both positions are checked before the extraction below; once that fails, tellg would return
  // -1.
  EXPECT_EQ(static_cast<std::size_t>(stream.tellp()), expected.size());
  EXPECT_EQ(static_cast<std::size_t>(stream.tellg()), expected.size());
  std::string unread;
  // With the read position at the end nothing is extracted, so a caller who wants the text must
  // rewind first.
  stream >> unread;
  EXPECT_TRUE(unread.empty());
  // The failed extraction set the fail bit, and seekg does nothing until it is cleared.
  stream.clear();
  stream.seekg(0);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), expected);
}

// Missing files, unreadable paths, broken XML, a wrong root, bad values and absent text all end in
// an empty optional, so a caller cannot tell the causes apart.
TEST(SerializationUtilsTest, ReadersGiveNothingForEveryKindOfFailure) {
  const pailtap::test::TempDir dir("serialization");
  EXPECT_FALSE(
      SerializationUtils::DeSerializeObjectFromFile<BaseResponse>((dir / "missing.xml").string()));
  // The path of the directory itself: it exists but cannot be read as a document.
  EXPECT_FALSE(SerializationUtils::DeSerializeObjectFromFile<BaseResponse>(dir.path().string()));
  // The nil case fails because Top is a number and has no null state; the same attribute on the
  // text member Pid is accepted further down.
  const struct {
    const char* why;
    const char* xml;
  } cases[] = {
      {"not XML", "not xml at all"},
      {"unclosed", "<TopResultsForProductRequest><Pid>x</Pid>"},
      {"another root", "<BaseResponse/>"},
      {"bad number", "<TopResultsForProductRequest><Top>many</Top></TopResultsForProductRequest>"},
      {"nil value",
       "<TopResultsForProductRequest xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
       "<Top xsi:nil='true'/></TopResultsForProductRequest>"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(
        SerializationUtils::DeserializeObjectFromString<TopResultsForProductRequest>(c.xml));
  }
  EXPECT_FALSE(SerializationUtils::DeserializeObjectFromString<TopResultsForProductRequest>(
      std::optional<std::string_view>()));
  // Unknown elements, any order and a nil bound to another prefix are fine.
  const auto read = SerializationUtils::DeserializeObjectFromString<TopResultsForProductRequest>(
      "<TopResultsForProductRequest xmlns:n='http://www.w3.org/2001/XMLSchema-instance'>"
      "<Extra>1</Extra><Top> 7 </Top><Pid n:nil='true'/></TopResultsForProductRequest>");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Top, 7);
  // The presence flag is set because the element was there; no element carries the flag itself.
  EXPECT_TRUE(read->TopSpecified);
  EXPECT_FALSE(read->Pid);
}

TEST(SerializationUtilsTest, AnnotationsSteerTheSerialiserButNotTheSoapWire) {
  Annotated a{};
  a.Name = "shown";
  a.Cache = "secret cache";
  a.Count = 3;
  a.CountSpecified = true;

  const auto& members = RecordMeta<Annotated>::kMembers;
  EXPECT_TRUE(SerializationUtils::CanBeSerialized(std::get<0>(members)));
  EXPECT_FALSE(SerializationUtils::CanBeSerialized(std::get<1>(members)));
  EXPECT_EQ(SerializationUtils::GetComponentNameForSerialization(std::get<0>(members)),
            "DisplayName");
  // Asking for the name of an ignored member still works and gives its table name; whether to skip
  // it is a separate question for CanBeSerialized.
  EXPECT_EQ(SerializationUtils::GetComponentNameForSerialization(std::get<1>(members)), "Cache");
  // With nested XmlElement wrappers the innermost name wins, so Outer is never used.
  EXPECT_EQ(SerializationUtils::GetComponentNameForSerialization(std::get<2>(members)), "Inner");

  const std::string xml = SerializationUtils::SerializeObjectToStringSimple(a);
  EXPECT_NE(xml.find("<DisplayName>shown</DisplayName>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Inner>3</Inner>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Cache"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("secret"), std::string::npos) << xml;
  Annotated expected = a;
  expected.Cache.reset();  // neither written nor read
  EXPECT_EQ(SerializationUtils::DeserializeObjectFromString<Annotated>(xml), expected);
  // Both elements are passed over: Cache is ignored on reading too, and Name is unknown here
  // because the serialiser knows that member as DisplayName.
  EXPECT_EQ(SerializationUtils::DeserializeObjectFromString<Annotated>(
                "<Annotated><Cache>injected</Cache><Name>x</Name></Annotated>"),
            Annotated{});

  // The wire keeps every member under its table name.
  const std::string wire = ToXml(a);
  EXPECT_NE(wire.find(">shown</"), std::string::npos);
  EXPECT_NE(wire.find("Name>"), std::string::npos);
  EXPECT_NE(wire.find("Cache>secret cache</"), std::string::npos) << wire;
  EXPECT_EQ(wire.find("DisplayName"), std::string::npos) << wire;
  // The wire round trip compares equal to the full record, Cache included, with no reset needed.
  EXPECT_TRUE(FromXml<Annotated>(wire) == a);

  // A derived record keeps its base's annotations.
  DerivedAnnotated d{};
  d.Cache = "secret";
  d.Extra = "e";
  const std::string derived = SerializationUtils::SerializeObjectToStringSimple(d);
  EXPECT_EQ(derived.find("secret"), std::string::npos) << derived;
  EXPECT_NE(derived.find("<Extra>e</Extra>"), std::string::npos) << derived;
  bool ignoredSeen = false;
  // The walk over the derived record also visits its base's members. The flag starts false, so the
  // check below fails if Cache is never visited as well as if it counts as serialisable.
  ForEachMember<DerivedAnnotated>([&](const auto& m, std::string_view) {
    if (m.name == "Cache") ignoredSeen = !SerializationUtils::CanBeSerialized(m);
  });
  EXPECT_TRUE(ignoredSeen);
}

TEST(SerializationUtilsTest, NestingIsReadToItsLimitAndRefusedBeyondIt) {
  // Builds depth nested Next elements with one Label in the innermost, so nested(1) is a Chain
  // holding one Next that holds the label.
  const auto nested = [](int depth) {
    std::string xml = "<Chain>";
    for (int i = 0; i < depth; ++i) xml += "<Next>";
    xml += "<Label>deep</Label>";
    for (int i = 0; i < depth; ++i) xml += "</Next>";
    return xml + "</Chain>";
  };
  const auto shallow = SerializationUtils::DeserializeObjectFromString<Chain>(nested(50));
  ASSERT_TRUE(shallow);
  const Chain* c = &*shallow;
  // Follows Next 50 times to reach the record with the label. A level lost in reading would end in
  // a null pointer or a missing label.
  for (int i = 0; i < 50; ++i) c = c->Next.Get();
  EXPECT_EQ(c->Label, "deep");
  // Depth far beyond the limit must come back as a failed read; unbounded recursion at 200000
  // levels could exhaust the stack.
  EXPECT_FALSE(SerializationUtils::DeserializeObjectFromString<Chain>(nested(200000)));
}

// Random mutations of a real document, random bytes and hostile member text: each read either
// gives a record or nothing, and each record written reads back as a record.
TEST(SerializationUtilsTest, HostileDocumentsAndTextNeitherCrashNorHang) {
  SaveResultRequest filled{};
  codectest::RecordFiller().Fill(filled);
  const std::string valid = SerializationUtils::SerializeObjectToStringSimple(filled);
  // The fixed seed gives the same documents in each run, so a failure can be repeated.
  std::mt19937 random(1225);
  int read = 0;
  for (int i = 0; i < 400; ++i) {
    // Starts from the valid text each round, so damage does not add up: at most 8 bytes differ.
    std::string doc = valid;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < flips; ++k) doc[random() % doc.size()] = static_cast<char>(random() % 256);
    if (SerializationUtils::DeserializeObjectFromString<SaveResultRequest>(doc)) ++read;
    // Between 0 and 299 bytes, so the empty document can occur and must be refused as well.
    std::string noise(random() % 300, '\0');
    for (char& ch : noise) ch = static_cast<char>(random() % 256);
    EXPECT_FALSE(SerializationUtils::DeserializeObjectFromString<SaveResultRequest>(noise));
  }
  EXPECT_GT(read, 0);  // some flips land in text and still read

  const std::string hostileTexts[] = {"\xED\xA0\x80 lone surrogate", "\xFF\xFE broken",
                                      std::string(1 << 20, 'L'), "]]> <!-- & \x01 \x7F"};
  for (const std::string& text : hostileTexts) {
    SCOPED_TRACE(text.substr(0, 20));
    SaveResultRequest r{};
    r.NickName = text;
    const std::string xml = SerializationUtils::SerializeObjectToStringSimple(r);
    // Asks only that a record comes back, not that NickName is unchanged: some of these texts hold
    // bytes that are not valid UTF-8 or characters XML 1.0 does not allow.
    EXPECT_TRUE(SerializationUtils::DeserializeObjectFromString<SaveResultRequest>(xml));
    (void)SerializationUtils::SerializeObjectToString(r, false);
  }
}

}  // namespace
}  // namespace BaseService::WebServices
