// Answers as real servers write them: any prefixes, any order, unknown and missing elements, faults
// and garbage.
#include <gtest/gtest.h>

#include <string>

#include "BaseService/WebServices/ClientServices/ClientWebServiceInvoker.h"
#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "tests/BaseService/WebServices/Codec/FakeTransport.h"

namespace BaseService::WebServices {
namespace {

using codectest::Envelope;
using codectest::FakeTransport;
using Utils::DateTimeKind;

// Namespace of the members that results share, such as Status and Message. Each of these constants
// fills one placeholder of the fixtures.
constexpr const char* kBo =
    "http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject";
// Namespace of the Data member of the score results. It differs from the one above, which several
// tests below depend on.
constexpr const char* kPr =
    "http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject.ProductResult";
// Namespace of the row element and its members inside Data.
constexpr const char* kRow =
    "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.ProductResult.Export";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Going on after the inserted text keeps the loop finite even if a replacement contained its own
  // placeholder.
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// Fills {NS} {BO} {PR} {ROW} {XSI} in an answer fixture.
std::string Fixture(std::string text, const std::string& ns) {
  // A placeholder that a fixture does not use is simply not found, so one function serves whole
  // envelopes and single records alike.
  text = Replace(text, "{NS}", ns);
  text = Replace(text, "{BO}", kBo);
  text = Replace(text, "{PR}", kPr);
  text = Replace(text, "{ROW}", kRow);
  return Replace(text, "{XSI}", kXsi);
}

// Connects a score proxy to a fake transport for answers given as text. GoogleTest builds a new
// object for each test, so a reply set in one test does not reach the next.
class ScoreAnswerTest : public ::testing::Test {
 protected:
  ScoreAnswerTest() { proxy.SetTransport(transport.Transport()); }

  // Sends a canned answer through a real proxy call. The result is empty when the answer has no
  // usable result element; an unreadable answer leaves as an exception.
  std::optional<TopResultsForProductResponse> Page(const std::string& answerBody,
                                                   long status = 200) {
    // The reply must be in place before the call, which asks for it at once. The request is a
    // default one because only the answer matters here.
    transport.Reply(status, Fixture(answerBody, codectest::ScoreNamespace()));
    return proxy.GetPagedResultsForProduct({});
  }

  // Must stay above the proxy: members are destroyed in reverse order, so the transport outlives
  // the proxy that uses it.
  FakeTransport transport;
  ProductResultService proxy{"https://scores.test/service/ProductResultService.svc"};
};

// WCF style: default-namespace declarations on the base members, a:/b:/i: prefixes elsewhere.
const std::string kWcfPage = Envelope(R"(
  <GetPagedResultsForProductResponse xmlns="{NS}">
    <GetPagedResultsForProductResult xmlns:a="{PR}" xmlns:i="{XSI}">
      <Message xmlns="{BO}" i:nil="true"/>
      <Status xmlns="{BO}">OK</Status>
      <a:Data xmlns:b="{ROW}">
        <b:ProductResultExport>
          <b:Cid>c-1</b:Cid><b:Country>SK</b:Country><b:DateCreated>2026-12-22T23:25:10.1234567+01:00</b:DateCreated>
          <b:Duration>25500.5</b:Duration><b:NickName>Milky</b:NickName><b:Result>974.5</b:Result><b:RowNum>11</b:RowNum>
        </b:ProductResultExport>
        <b:ProductResultExport>
          <b:Cid>c-2</b:Cid><b:Country i:nil="true"/><b:DateCreated>2026-12-22T22:00:00Z</b:DateCreated>
          <b:Duration>30000</b:Duration><b:NickName>Bessie</b:NickName><b:Result>970</b:Result><b:RowNum>12</b:RowNum>
        </b:ProductResultExport>
        <b:ProductResultExport>
          <b:Cid>c-3</b:Cid><b:NickName></b:NickName><b:Result>-1.25</b:Result><b:RowNum>13</b:RowNum>
        </b:ProductResultExport>
      </a:Data>
    </GetPagedResultsForProductResult>
  </GetPagedResultsForProductResponse>)");

// Another stack's style: other prefixes, members out of order, unknown elements, comments and
// CDATA.
const std::string kOtherStylePage = R"(<?xml version="1.0" encoding="utf-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="{XSI}">
  <soapenv:Header><x:Trace xmlns:x="urn:trace">1</x:Trace></soapenv:Header>
  <soapenv:Body>
    <tns:GetPagedResultsForProductResponse xmlns:tns="{NS}">
      <tns:GetPagedResultsForProductResult xmlns:base="{BO}" xmlns:own="{PR}">
        <own:Data>
          <!-- rows -->
          <row:ProductResultExport xmlns:row="{ROW}">
            <row:RowNum>11</row:RowNum><row:Extra><row:Cid>not-this</row:Cid></row:Extra>
            <row:NickName><![CDATA[Milky]]></row:NickName><row:Result> 974.5 </row:Result><row:Cid>c-1</row:Cid>
            <row:Country>SK</row:Country><row:Duration>25500.5</row:Duration>
            <row:DateCreated>2026-12-22T23:25:10.1234567+01:00</row:DateCreated>
          </row:ProductResultExport>
          <row:Unknown xmlns:row="{ROW}"/>
          <row:ProductResultExport xmlns:row="{ROW}">
            <row:Cid>c-2</row:Cid><row:Country xsi:nil="true"/><row:DateCreated>2026-12-22T22:00:00Z</row:DateCreated>
            <row:Duration>30000</row:Duration><row:NickName>Bessie</row:NickName><row:Result>970</row:Result>
            <row:RowNum>12</row:RowNum>
          </row:ProductResultExport>
          <row:ProductResultExport xmlns:row="{ROW}">
            <row:Result>-1.25</row:Result><row:RowNum>13</row:RowNum><row:NickName/><row:Cid>c-3</row:Cid>
          </row:ProductResultExport>
        </own:Data>
        <base:Status>OK</base:Status>
        <base:Unexpected>ignored</base:Unexpected>
        <base:Message xsi:nil="true"/>
      </tns:GetPagedResultsForProductResult>
    </tns:GetPagedResultsForProductResponse>
  </soapenv:Body>
</soapenv:Envelope>)";

// Both answers carry the same three rows in different XML, so a single set of expectations covers
// them.
TEST_F(ScoreAnswerTest, ReadsRowsInOrderWhateverThePrefixesAndMemberOrder) {
  // Iterating over pointers avoids copying the texts and lets the trace line tell them apart by
  // address.
  for (const std::string* answer : {&kWcfPage, &kOtherStylePage}) {
    SCOPED_TRACE(answer == &kWcfPage ? "WCF style" : "other style");
    const auto page = Page(*answer);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Status, EnumsServiceStatus::OK);
    EXPECT_TRUE(page->StatusSpecified);
    EXPECT_FALSE(page->Message.has_value());
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(page->Data.has_value());
    const auto& rows = *page->Data;
    // The second answer has an unknown element between two rows, which must neither count as a row
    // nor end the list.
    ASSERT_EQ(rows.size(), 3u);

    // In the second answer an unknown element with a nested Cid of "not-this" comes before the
    // real one. Only direct children of the row may be matched.
    EXPECT_EQ(rows[0].Cid, "c-1");
    EXPECT_EQ(rows[0].Country, "SK");
    // Plain text in one answer and a CDATA section in the other; both must give the same value.
    EXPECT_EQ(rows[0].NickName, "Milky");
    // The second answer has blanks around the number. They are ignored for numbers, whereas text
    // members keep theirs.
    EXPECT_EQ(rows[0].Result, *Decimal::Parse("974.5"));
    EXPECT_EQ(rows[0].Duration, *Decimal::Parse("25500.5"));
    // The fraction .1234567 is 1234567 units of 100 nanoseconds and +01:00 is an offset of 60
    // minutes, so no digit of the time may be lost.
    EXPECT_EQ(rows[0].DateCreated,
              DateTime::FromParts(2026, 12, 22, 23, 25, 10, 1234567, DateTimeKind::Local, 60));
    EXPECT_EQ(rows[0].RowNum, 11);
    EXPECT_TRUE(rows[0].RowNumSpecified && rows[0].ResultSpecified && rows[0].DurationSpecified &&
                rows[0].DateCreatedSpecified);

    EXPECT_EQ(rows[1].Cid, "c-2");
    // The element is there but marked nil, which reads the same as the missing Country of the
    // third row.
    EXPECT_FALSE(rows[1].Country.has_value());
    // A time ending in Z reads as UTC, while the +01:00 of the first row reads as local time with
    // its offset.
    EXPECT_EQ(rows[1].DateCreated.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(rows[1].RowNum, 12);

    // Missing elements: unset, flags false; an empty text element is present and empty.
    EXPECT_EQ(rows[2].Cid, "c-3");
    EXPECT_EQ(rows[2].NickName, "");
    EXPECT_FALSE(rows[2].Country.has_value());
    EXPECT_FALSE(rows[2].DateCreatedSpecified);
    EXPECT_FALSE(rows[2].DurationSpecified);
    EXPECT_EQ(rows[2].Result, *Decimal::Parse("-1.25"));
    EXPECT_EQ(rows[2].RowNum, 13);
  }
}

// OK is also the value Status has when nothing was read, so callers need the flag to tell a
// reported OK from a missing one.
TEST_F(ScoreAnswerTest, MissingStatusReadsOkWithItsFlagFalseAndMissingOrNilDataIsUnset) {
  // The first result is completely empty; the second has a Data element that is marked nil. Both
  // must leave Data unset.
  const char* answers[] = {
      R"(<GetPagedResultsForProductResponse xmlns="{NS}"><GetPagedResultsForProductResult/>
         </GetPagedResultsForProductResponse>)",
      R"(<GetPagedResultsForProductResponse xmlns="{NS}"><GetPagedResultsForProductResult xmlns:i="{XSI}">
           <Data xmlns="{PR}" i:nil="true"/></GetPagedResultsForProductResult></GetPagedResultsForProductResponse>)",
  };
  for (const char* body : answers) {
    SCOPED_TRACE(body);
    const auto page = Page(Envelope(body));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Status, EnumsServiceStatus::OK);
    EXPECT_FALSE(page->StatusSpecified);
    EXPECT_FALSE(page->Data.has_value());
  }
  // An empty Data element is an empty page, not a missing one.
  const auto empty = Page(
      Envelope(R"(<GetPagedResultsForProductResponse xmlns="{NS}"><GetPagedResultsForProductResult>
      <Status xmlns="{BO}">ERR</Status><Data xmlns="{PR}"/></GetPagedResultsForProductResult>
      </GetPagedResultsForProductResponse>)"));
  ASSERT_TRUE(empty.has_value());
  // ERR differs from the default, so this shows that the Status was really read.
  EXPECT_EQ(empty->Status, EnumsServiceStatus::ERR);
  // Present with no rows here, against unset in the loop above: a caller can tell an empty page
  // from no page.
  ASSERT_TRUE(empty->Data.has_value());
  EXPECT_TRUE(empty->Data->empty());
}

// A response element of the right operation without a usable result is a valid answer without a
// record, not an error. A response element of another operation does raise one, as the table of
// unreadable answers shows.
TEST_F(ScoreAnswerTest, MissingOrNilResultElementGivesNoRecord) {
  EXPECT_FALSE(Page(Envelope(R"(<GetPagedResultsForProductResponse xmlns="{NS}"/>)")).has_value());
  EXPECT_FALSE(Page(Envelope(R"(<GetPagedResultsForProductResponse xmlns="{NS}" xmlns:i="{XSI}">
      <GetPagedResultsForProductResult i:nil="true"/></GetPagedResultsForProductResponse>)"))
                   .has_value());
}

TEST_F(ScoreAnswerTest, ElementsAreMatchedByNamespaceNotByPrefix) {
  // "a" is bound to the base namespace here, so a:Data is no Data member; b:Status (own namespace)
  // is no Status.
  const auto page = Page(Envelope(R"(<GetPagedResultsForProductResponse xmlns="{NS}">
      <GetPagedResultsForProductResult xmlns:a="{BO}" xmlns:b="{PR}">
        <b:Status>ERR</b:Status><a:Data><a:ProductResultExport/></a:Data>
      </GetPagedResultsForProductResult></GetPagedResultsForProductResponse>)"));
  ASSERT_TRUE(page.has_value());
  // The answer does contain a Status of ERR, but under the wrong namespace, so the flag must stay
  // false. A match by local name alone would set it.
  EXPECT_FALSE(page->StatusSpecified);
  EXPECT_FALSE(page->Data.has_value());
}

// Runs answers that each have one defect, in the values, the XML, the envelope or the HTTP status,
// and expects the same error type for all of them.
TEST_F(ScoreAnswerTest, UnreadableAnswersAreErrors) {
  struct Case {
    const char* name;
    long status;
    std::string body;
  };
  // Together with the closing half below it wraps a single member in a valid response, so the
  // member in between is the only thing wrong.
  const std::string result =
      R"(<GetPagedResultsForProductResponse xmlns="{NS}"><GetPagedResultsForProductResult>)";
  const std::string end =
      R"(</GetPagedResultsForProductResult></GetPagedResultsForProductResponse>)";
  // The values are near misses: "ok" fails because status names are case-sensitive, "1x" because
  // the whole text must be a number, and "1e3" because an XML Schema decimal has no exponent. The
  // 404 case has a well-formed response as its body, so the HTTP status alone must make it fail.
  const Case cases[] = {
      {"unknown status text", 200,
       Envelope(result + R"(<Status xmlns="{BO}">MAYBE</Status>)" + end)},
      {"status in another letter case", 200,
       Envelope(result + R"(<Status xmlns="{BO}">ok</Status>)" + end)},
      {"not a long", 200,
       Envelope(result +
                R"(<Data xmlns="{PR}"><ProductResultExport xmlns="{ROW}"><RowNum>1x</RowNum>
                </ProductResultExport></Data>)" +
                end)},
      {"not a decimal", 200,
       Envelope(result +
                R"(<Data xmlns="{PR}"><ProductResultExport xmlns="{ROW}"><Result>1e3</Result>
                </ProductResultExport></Data>)" +
                end)},
      {"nil value that cannot be nil", 200,
       Envelope(result + R"(<Status xmlns="{BO}" xmlns:i="{XSI}" i:nil="true"/>)" + end)},
      {"malformed XML", 200, Envelope(result + "<Status>OK</Stat>" + end)},
      {"not XML at all", 200, "<html><body>Service Unavailable"},
      {"undeclared prefix", 200, Envelope(result + "<q:Status>OK</q:Status>" + end)},
      {"another operation's response", 200,
       Envelope(R"(<GetTopResultsForProductResponse xmlns="{NS}"/>)")},
      {"response in another namespace", 200,
       Envelope(R"(<GetPagedResultsForProductResponse xmlns="urn:x"/>)")},
      {"SOAP 1.2 envelope", 200,
       R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body/></e:Envelope>)"},
      {"empty body", 200, Envelope("")},
      {"HTTP 500 page without fault", 500, "<html><body>Internal error</body></html>"},
      {"HTTP 404", 404, Envelope(result + end)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also passes for types derived from SoapError, so this fixes the family of the error but not
    // its message.
    EXPECT_THROW(Page(c.body, c.status), SoapError);
  }
}

TEST_F(ScoreAnswerTest, MemberInAnotherNamespaceIsNotReadWhateverPrefixItComesUnder) {
  // Message and Status match first, so a lookup that remembered their binding would wrongly take
  // the base namespace for the next member too.
  const char* results[] = {
      // Data under the very prefix the base members used.
      R"(<GetPagedResultsForProductResult xmlns:a="{BO}" xmlns:p="{PR}">
           <a:Message>m</a:Message><a:Status>ERR</a:Status><a:Data/></GetPagedResultsForProductResult>)",
      // Data as a default-namespace element, the base namespace declared under "a" further up.
      R"(<GetPagedResultsForProductResult xmlns:a="{BO}" xmlns:p="{PR}">
           <a:Message>m</a:Message><a:Status>ERR</a:Status><Data xmlns="{BO}"/></GetPagedResultsForProductResult>)",
      // Data under a second prefix bound to the base namespace.
      R"(<GetPagedResultsForProductResult xmlns:a="{BO}" xmlns:b="{BO}">
           <a:Message>m</a:Message><a:Status>ERR</a:Status><b:Data/></GetPagedResultsForProductResult>)",
  };
  // In each result the Data element carries the right local name in the base namespace, reached
  // through a different kind of declaration each time.
  for (const char* result : results) {
    SCOPED_TRACE(result);
    const auto page =
        Page(Envelope(std::string(R"(<GetPagedResultsForProductResponse xmlns="{NS}">)") + result +
                      "</GetPagedResultsForProductResponse>"));
    ASSERT_TRUE(page.has_value());
    // Message and Status are checked first to show that the result was read, so the missing Data
    // below is due to its namespace alone.
    EXPECT_EQ(page->Message, "m");
    EXPECT_EQ(page->Status, EnumsServiceStatus::ERR);
    EXPECT_FALSE(page->Data.has_value());
  }
}

TEST_F(ScoreAnswerTest, ResultElementIsTakenOnlyInTheOperationNamespace) {
  // Has the right local name but a foreign namespace, and a readable Status of ERR that would show
  // up if the element were taken by mistake.
  const std::string stranger = R"(<x:GetPagedResultsForProductResult xmlns:x="urn:other">
      <Status xmlns="{BO}">ERR</Status></x:GetPagedResultsForProductResult>)";
  EXPECT_FALSE(Page(Envelope(R"(<GetPagedResultsForProductResponse xmlns="{NS}">)" + stranger +
                             "</GetPagedResultsForProductResponse>"))
                   .has_value());
  // The foreign element now comes before the real one, so the search has to pass over it and go on
  // instead of giving up at the first matching name.
  const auto page = Page(Envelope(
      R"(<GetPagedResultsForProductResponse xmlns="{NS}">)" + stranger +
      R"(<GetPagedResultsForProductResult><Status xmlns="{BO}">LOGIN_FAILED</Status></GetPagedResultsForProductResult>
      </GetPagedResultsForProductResponse>)"));
  ASSERT_TRUE(page.has_value());
  // LOGIN_FAILED stands in the real result and ERR in the foreign one, so the value tells which of
  // the two was read.
  EXPECT_EQ(page->Status, EnumsServiceStatus::LOGIN_FAILED);
}

TEST_F(ScoreAnswerTest, EnvelopeOfAnotherSoapVersionIsRefusedAtTheRoot) {
  const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";
  // The first answer is SOAP 1.2 throughout. In the second only the root is, so a reader that
  // looked just for a SOAP 1.1 Body would accept it.
  const std::string answers[] = {
      R"(<e:Envelope xmlns:e=")" + soap12 + R"("><e:Body/></e:Envelope>)",
      // Everything below the root is a readable SOAP 1.1 answer.
      R"(<e:Envelope xmlns:e=")" + soap12 +
          R"(" xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>
          <GetPagedResultsForProductResponse xmlns="{NS}"><GetPagedResultsForProductResult>
          <Status xmlns="{BO}">OK</Status></GetPagedResultsForProductResult>
          </GetPagedResultsForProductResponse></s:Body></e:Envelope>)",
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    // Written as try and catch instead of EXPECT_THROW because the message is checked too.
    try {
      Page(answer);
      // Reached only when the answer was accepted; without it the test would pass silently in that
      // case.
      ADD_FAILURE() << "no error";
    } catch (const SoapError& e) {
      // The message must name the envelope version, since an error from some later step would also
      // be a SoapError.
      EXPECT_NE(std::string(e.what()).find("not a SOAP 1.1 envelope"), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(ScoreAnswerTest, TextOfBlanksOnlyIsKeptByTheProxyAndByFromXml) {
  // The line break and tab are joined on from an ordinary literal, because a raw string would keep
  // the backslashes as characters.
  const std::string row =
      std::string(R"(<ProductResultExport xmlns="{ROW}"><Cid> </Cid><NickName>)") + "\n\t " +
      "</NickName></ProductResultExport>";
  // The row goes through the proxy here and straight into FromXml below, so both ways of reading
  // must treat blank text alike.
  const auto page = Page(Envelope(R"(<GetPagedResultsForProductResponse xmlns="{NS}">
      <GetPagedResultsForProductResult><Data xmlns="{PR}">)" +
                                  row + R"(</Data></GetPagedResultsForProductResult>
      </GetPagedResultsForProductResponse>)"));
  ASSERT_TRUE(page && page->Data && page->Data->size() == 1);
  // XML readers often drop text made only of blanks. Here the blank is the element's whole content
  // and therefore its value.
  EXPECT_EQ(page->Data->front().Cid, " ");
  EXPECT_EQ(page->Data->front().NickName, "\n\t ");

  const auto read = FromXml<ProductResultExport>(Fixture(row, ""));
  EXPECT_EQ(read.Cid, " ");
  EXPECT_EQ(read.NickName, "\n\t ");
}

// Text around comments, CDATA and child elements: the pieces join in order, and blanks count only
// as an element's whole content, also when they follow other text.
TEST(RecordValueTest, TextInPiecesJoinsInOrderAndBlanksCountOnlyAsWholeContent) {
  // In "a<!--c--> <!--d-->b" the blank is a piece of its own next to other content and is dropped,
  // giving "ab". In "a<!--c--> b" the blank belongs to the piece " b", which is not all blanks, so
  // the result is "a b". A child element counts as other content as well, so "<x/> " gives an
  // empty text.
  const struct {
    const char* content;
    const char* text;
  } cases[] = {
      {"a<!--c-->b", "ab"},     {"a<![CDATA[<b>]]>c", "a<b>c"},
      {"<![CDATA[x]]>y", "xy"}, {"<![CDATA[x]]> ", "x"},
      {"a<!--c--> ", "a"},      {"a<!--c--> <!--d-->b", "ab"},
      {" <!--c-->a", "a"},      {"a<!--c--> b", "a b"},
      {"a<x/> ", "a"},          {"<x/> ", ""},
      {"<!--c-->", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const auto read = FromXml<ProductResultExport>(
        Fixture(std::string(R"(<ProductResultExport xmlns="{ROW}"><Cid>)") + c.content +
                    "</Cid></ProductResultExport>",
                ""));
    // An optional without a value would not equal any text, so the cases that expect "" also check
    // that the member is present.
    EXPECT_EQ(read.Cid, c.text);
  }
}

// XML Schema allows a leading plus sign and surrounding blanks for integers, and 1 and 0 besides
// true and false for booleans.
TEST(RecordValueTest, IntegersAndBooleansReadInEveryXmlSchemaLexicalForm) {
  // Ends right after the opening RowNum tag, so the helper below only adds the number and the
  // closing tags.
  const std::string open = Fixture(R"(<ProductResultExport xmlns="{ROW}"><RowNum>)", "");
  const auto rowNum = [&](const std::string& text) {
    return FromXml<ProductResultExport>(open + text + "</RowNum></ProductResultExport>");
  };
  struct IntCase {
    const char* text;
    std::int64_t value;
  };
  // The last value is the largest 64-bit number with a plus sign in front, so the sign must not
  // cost any range.
  for (const IntCase& c : {IntCase{"+11", 11}, IntCase{" +0 ", 0}, IntCase{"-11", -11},
                           IntCase{"+9223372036854775807", INT64_MAX}}) {
    SCOPED_TRACE(c.text);
    const ProductResultExport row = rowNum(c.text);
    EXPECT_TRUE(row.RowNumSpecified);
    EXPECT_EQ(row.RowNum, c.value);
  }
  // One sign at most, directly before the digits: a sign alone, two signs, a blank after the sign
  // or a sign between digits must fail, not be read in part.
  for (const char* text : {"+", "+-11", "++11", "+ 11", "1+1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(rowNum(text), SoapError);
  }

  const std::string country =
      "http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Country.Export";
  // Each record also has an Id of +7, so reading the boolean is checked together with a signed
  // integer that follows it.
  const auto active = [&](const std::string& text) {
    return FromXml<CountryExport>(R"(<CountryExport xmlns=")" + country + R"("><Active>)" + text +
                                  "</Active><Id>+7</Id></CountryExport>");
  };
  struct BoolCase {
    const char* text;
    bool value;
  };
  for (const BoolCase& c : {BoolCase{"1", true}, BoolCase{"0", false}, BoolCase{"true", true},
                            BoolCase{" false ", false}}) {
    SCOPED_TRACE(c.text);
    const CountryExport row = active(c.text);
    EXPECT_TRUE(row.ActiveSpecified);
    EXPECT_EQ(row.Active, c.value);
    EXPECT_EQ(row.Id, 7);
  }
  // Names are case-sensitive and only the single digits 1 and 0 count. The empty text is an error
  // here, while for a text member it is a valid value.
  for (const char* text : {"2", "True", "yes", "01", ""}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(active(text), SoapError);
  }
}

TEST_F(ScoreAnswerTest, SoapFaultRaisesItsCodeAndText) {
  // The faultcode and faultstring elements have no prefix, as SOAP 1.1 defines them, so they must
  // not be looked up in the envelope namespace.
  const std::string fault = Envelope(R"(<s:Fault><faultcode>s:Client</faultcode>
      <faultstring xml:lang="en-US">The request is invalid.</faultstring></s:Fault>)");
  // SOAP 1.1 sends faults with status 500, but a fault under status 200 must be recognised from
  // the body and raise the same error.
  for (long status : {500L, 200L}) {
    SCOPED_TRACE(status);
    try {
      Page(fault, status);
      ADD_FAILURE() << "no error";
    } catch (const SoapFaultError& e) {
      // The code is handed on as written, including its prefix, so a caller comparing codes has to
      // allow for other prefixes.
      EXPECT_EQ(e.faultCode, "s:Client");
      EXPECT_EQ(e.faultString, "The request is invalid.");
    }
  }
}

TEST_F(ScoreAnswerTest, TransportErrorsReachTheCallerUnchanged) {
  // The transport throws instead of answering. The proxy must let this exception through and not
  // turn it into a SoapError, or callers would lose the HTTP status.
  transport.SetAnswer([](const SoapPost&, std::string_view) -> SoapReply {
    TransportError e("HTTP 401");
    e.httpStatus = 401;
    throw e;
  });
  try {
    proxy.GetTopResultsForProduct({});
    ADD_FAILURE() << "no error";
  } catch (const TransportError& e) {
    // Checks a field set on the thrown object, so replacing it by a new error with only the
    // message would be noticed.
    EXPECT_EQ(e.httpStatus, 401);
  }
}

// A refused login arrives as an ordinary record with its own status, not as an exception, so
// callers have to look at Status before using the other members.
TEST(ClientAnswerTest, ContactInfoWithoutClientIdReadsZeroAndLoginFailedCarriesTheMessage) {
  FakeTransport transport;
  ClientWebServiceInvoker proxy("https://clients.test/service/ClientService.svc");
  proxy.SetTransport(transport.Transport());
  // ClientId is left out entirely, while the text members are sent as nil. An int has no unset
  // state, which is why its flag is needed.
  transport.Reply(200, Fixture(Envelope(R"(<GetClientContactInfoResponse xmlns="{NS}">
      <GetClientContactInfoResult xmlns:a="{BO}" xmlns:i="{XSI}">
        <a:Message>Wrong user name or password.</a:Message><a:Status>LOGIN_FAILED</a:Status>
        <a:Country i:nil="true"/><a:Email i:nil="true"/><a:FirstName i:nil="true"/>
        <a:LastName i:nil="true"/><a:Tel i:nil="true"/>
      </GetClientContactInfoResult></GetClientContactInfoResponse>)"),
                               codectest::ClientNamespace()));
  const auto info = proxy.GetClientContactInfo({});
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Status, EnumsServiceStatus::LOGIN_FAILED);
  EXPECT_EQ(info->Message, "Wrong user name or password.");
  // Zero is just the default here; only the false flag below says that no id was received.
  EXPECT_EQ(info->ClientId, 0);
  EXPECT_FALSE(info->ClientIdSpecified);
}

TEST(ClientAnswerTest, ValidateUsernamePasswordReadsTheResultText) {
  FakeTransport transport;
  ClientWebServiceInvoker proxy("https://clients.test/service/ClientService.svc");
  proxy.SetTransport(transport.Transport());
  // The result of this operation is plain text directly in the result element, without a Status or
  // Message around it.
  transport.Reply(200, Fixture(Envelope(R"(<ValidateUsernamePasswordResponse xmlns="{NS}">
      <ValidateUsernamePasswordResult> valid &amp; well </ValidateUsernamePasswordResult>
      </ValidateUsernamePasswordResponse>)"),
                               codectest::ClientNamespace()));
  // The entity is decoded and the blanks at both ends are kept, as for the text members of
  // records.
  EXPECT_EQ(proxy.ValidateUsernamePassword("u", "p", "h"), " valid & well ");
  transport.Reply(
      200, Fixture(Envelope(R"(<ValidateUsernamePasswordResponse xmlns="{NS}" xmlns:i="{XSI}">
      <ValidateUsernamePasswordResult i:nil="true"/></ValidateUsernamePasswordResponse>)"),
                   codectest::ClientNamespace()));
  // Nil gives no value at all, which differs from an empty text.
  EXPECT_FALSE(proxy.ValidateUsernamePassword("u", "p", "h").has_value());
}

// A client detail answer whose person's education is a code-list value nested `levels` times
// through CodeList → CodeListData → ChildCodeList → ….
std::string NestedDetailAnswer(int levels) {
  // Two strings grow side by side, one for opening and one for closing tags. The closing part is
  // the same for each level, so the order of joining does not matter.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    // Of the two CodeListData elements the outer one is the list and the inner one its item. Rank
    // holds the level, so for two levels the outer value has rank 0 and the one inside it rank 1.
    open += "<c:ChildCodeList><c:CodeListData><c:CodeListData><c:Rank>" + std::to_string(i) +
            "</c:Rank>";
    close += "</c:CodeListData></c:CodeListData></c:ChildCodeList>";
  }
  return Envelope(
      R"(<GetClientDetailResponse xmlns="{NS}"><GetClientDetailResult xmlns:a="{BO}">
      <a:Status>OK</a:Status><a:Data xmlns:e="http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Clients.Export"
      xmlns:c="http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.CodeList"><e:PhysicalPerson>
      <e:HighetsEducation><c:Name>top</c:Name>)" +
      open + close +
      "</e:HighetsEducation></e:PhysicalPerson></a:Data></GetClientDetailResult></"
      "GetClientDetailResponse>");
}

TEST(ClientAnswerTest, NestedCodeListsReadToTheirDepthAndHostileDepthIsAnErrorNotACrash) {
  FakeTransport transport;
  ClientWebServiceInvoker proxy("https://clients.test/service/ClientService.svc");
  proxy.SetTransport(transport.Transport());

  // Forty levels must be read in full, so any limit on the depth has to lie above this.
  transport.Reply(200, Fixture(NestedDetailAnswer(40), codectest::ClientNamespace()));
  const auto detail = proxy.GetClientDetail({});
  // Checks each optional step in turn, because the line below follows the whole path without
  // looking.
  ASSERT_TRUE(detail.has_value() && detail->Data && detail->Data->PhysicalPerson &&
              detail->Data->PhysicalPerson->HighetsEducation);
  // Points into detail, which must stay alive and unchanged while the loop walks down.
  const CodeListData* value = detail->Data->PhysicalPerson->HighetsEducation.Get();
  EXPECT_EQ(value->Name, "top");
  int depth = 0;
  // Goes from a value to the first item of its child list and stops at the value that has none.
  // All three checks are needed before front() may be called.
  while (value->ChildCodeList && value->ChildCodeList->CodeListData &&
         !value->ChildCodeList->CodeListData->empty()) {
    value = &value->ChildCodeList->CodeListData->front();
    // The ranks were written as 0, 1, 2 from the outside in, so a skipped or swapped level shows
    // up at once.
    EXPECT_EQ(value->Rank, depth);
    ++depth;
  }
  // Ranks 0 to 39 were seen, one for each level written. The outermost value, named "top", is not
  // counted.
  EXPECT_EQ(depth, 40);

  // Three elements for each level make 300000 nested ones. A reader that recursed without a limit
  // would run out of stack, so this must end as a SoapError that the caller can catch.
  transport.Reply(200, Fixture(NestedDetailAnswer(100000), codectest::ClientNamespace()));
  EXPECT_THROW(proxy.GetClientDetail({}), SoapError);
  // Depth inside an element nobody reads costs nothing.
  std::string deepUnknown;
  // These elements match no known member, so they have to be skipped without one nested call for
  // each level.
  for (int i = 0; i < 100000; ++i) deepUnknown += "<x>";
  for (int i = 0; i < 100000; ++i) deepUnknown += "</x>";
  transport.Reply(
      200, Fixture(Envelope(R"(<GetClientDetailResponse xmlns="{NS}"><GetClientDetailResult>)" +
                            deepUnknown + "</GetClientDetailResult></GetClientDetailResponse>"),
                   codectest::ClientNamespace()));
  // The result element itself is present, so a record comes back even though nothing in it was
  // recognised.
  EXPECT_TRUE(proxy.GetClientDetail({}).has_value());
}

TEST(ClientAnswerTest, KeyValueItemsAndCountriesReadByNameNotPosition) {
  FakeTransport transport;
  ClientWebServiceInvoker proxy("https://clients.test/service/ClientService.svc");
  proxy.SetTransport(transport.Transport());
  // The members come as X2, X14, X1, Id. Reading by position would put "two" into X1, so the
  // values name the member they belong to.
  transport.Reply(
      200,
      Fixture(Envelope(R"(<GetCountriesResponse xmlns="{NS}"><GetCountriesResult xmlns:a="{BO}">
      <a:Status>OK</a:Status><a:Data xmlns:k="http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.Country.Export">
      <k:CountryExport><k:X2>two</k:X2><k:X14>fourteen</k:X14><k:X1>one</k:X1><k:Id>7</k:Id></k:CountryExport>
      </a:Data></GetCountriesResult></GetCountriesResponse>)"),
              codectest::ClientNamespace()));
  const auto countries = proxy.GetCountries({});
  ASSERT_TRUE(countries && countries->Data && countries->Data->size() == 1);
  const CountryExport& c = countries->Data->front();
  EXPECT_EQ(c.X1, "one");
  EXPECT_EQ(c.X2, "two");
  EXPECT_EQ(c.X14, "fourteen");
  // X10 was not sent. It must stay unset and not pick up the value of X1, whose name is the start
  // of its own.
  EXPECT_FALSE(c.X10.has_value());
  EXPECT_EQ(c.Id, 7);

  // The value comes before its key here, and both are in the serializer's array namespace, not in
  // that of the surrounding result.
  transport.Reply(200, Fixture(Envelope(R"(<GetClientProductRevenueBaseStatsResponse xmlns="{NS}">
      <GetClientProductRevenueBaseStatsResult xmlns:a="{BO}" xmlns:b="http://schemas.microsoft.com/2003/10/Serialization/Arrays">
      <a:Last30DaysMiningHistory><b:KeyValueOfdateTimedecimal><b:Value>1.50</b:Value><b:Key>2026-12-01T00:00:00</b:Key>
      </b:KeyValueOfdateTimedecimal></a:Last30DaysMiningHistory><a:TotalRevenue>12.5</a:TotalRevenue>
      </GetClientProductRevenueBaseStatsResult></GetClientProductRevenueBaseStatsResponse>)"),
                               codectest::ClientNamespace()));
  const auto stats = proxy.GetClientProductRevenueBaseStats({});
  ASSERT_TRUE(stats && stats->Last30DaysMiningHistory &&
              stats->Last30DaysMiningHistory->size() == 1);
  // The time in the answer is midnight without an offset, which equals a date built from year,
  // month and day alone.
  EXPECT_EQ(stats->Last30DaysMiningHistory->front().Key, DateTime::FromParts(2026, 12, 1));
  // Compared as text because the trailing zero matters: the decimal has to keep the two places
  // that were sent.
  EXPECT_EQ(stats->Last30DaysMiningHistory->front().Value.ToString(), "1.50");
  EXPECT_TRUE(stats->TotalRevenueSpecified);
  // Only TotalRevenue was sent, so a flag for another amount must stay false; its value alone
  // could not show that it is missing.
  EXPECT_FALSE(stats->Revenue1DaySpecified);
}

}  // namespace
}  // namespace BaseService::WebServices
