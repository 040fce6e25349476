// The client and reference-data records some client-service answers carry: clients, persons,
// companies, text notes, countries and code lists. The game reads none of them; they are here so
// those answers can be read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BaseService/WebServices/soap/RecordCodec.h"
#include "BaseService/WebServices/soap/XmlNamespaces.h"

namespace BaseService::WebServices {

/// Client group of a full client record.
enum class EnumsClientsGroups : std::int32_t { CLIENT = 0, CanSeeIntoFuture = 1, BlackList = 2 };
/// Marital status of a natural person.
enum class EnumsMaritalStatus : std::int32_t {
  // Zero is also what a value-initialised `MaritalStatus{}` holds, so a record that received no
  // marital status reads as `Single`. Only the flag beside the field separates that from a status
  // that was really given.
  Single = 0,
  LivingWithAnother = 1,
  Married = 2,
  Divorced = 3,
  Separated = 4,
  Widowed = 5,
  // `Unknown` is an ordinary member with the value 6, not the default. A field left untouched
  // holds 0, so testing for `Unknown` does not find a missing status.
  Unknown = 6
};
/// Sex of a natural person.
enum class EnumsSexType : std::int32_t { Male = 0, Female = 1, Unknown = 2 };
/// Legal form of a client.
enum class ConstantsAndEnumsLegalForm : std::int32_t {
  // A default-constructed `LegalForm{}` field equals this member because it is 0. Renumbering the
  // members would change what an unset field appears to say.
  PHYSICAL_PERSON = 0,
  LEGAL_PERSON = 1,
  LEGAL_PHYSICAL_PERSON = 2
};

// Ties the C++ enum to its schema type. The specialisation has to be visible before any code makes
// the compiler instantiate `EnumMeta` for this enum, which is why it follows the enum directly and
// comes before the records that use it.
template <>
struct EnumMeta<EnumsClientsGroups> {
  // The schema name contains a dot and so cannot be the C++ name. The two are linked only by this
  // string, so renaming the enum in C++ leaves the XML type name as it is.
  static constexpr std::string_view kXmlTypeName = "Enums.ClientsGroups";
  static constexpr std::string_view kNamespace = Xmlns::kCoreHelpers;
  // Each entry pairs a member with its text. The texts are separate literals, so renaming an
  // enumerator does not change them. The array size is written out: a new member needs both an
  // entry and a larger size, and a list longer than the size does not compile.
  static constexpr std::array<EnumName<EnumsClientsGroups>, 3> kMembers{{
      {EnumsClientsGroups::CLIENT, "CLIENT"},
      {EnumsClientsGroups::CanSeeIntoFuture, "CanSeeIntoFuture"},
      {EnumsClientsGroups::BlackList, "BlackList"},
  }};
};

template <>
struct EnumMeta<EnumsMaritalStatus> {
  // The same namespace constant serves the client group, marital status and sex enums, so the
  // dotted type name is what tells the three apart within it.
  static constexpr std::string_view kXmlTypeName = "Enums.MaritalStatus";
  static constexpr std::string_view kNamespace = Xmlns::kCoreHelpers;
  // The entries follow the numeric order 0 to 6. `LivingWithAnother`, for example, is the second
  // entry and has the value 1. Keeping position and value in step makes a forgotten member easy to
  // notice.
  static constexpr std::array<EnumName<EnumsMaritalStatus>, 7> kMembers{{
      {EnumsMaritalStatus::Single, "Single"},
      {EnumsMaritalStatus::LivingWithAnother, "LivingWithAnother"},
      {EnumsMaritalStatus::Married, "Married"},
      {EnumsMaritalStatus::Divorced, "Divorced"},
      {EnumsMaritalStatus::Separated, "Separated"},
      {EnumsMaritalStatus::Widowed, "Widowed"},
      {EnumsMaritalStatus::Unknown, "Unknown"},
  }};
};

// `Unknown` is 2 here but 6 in the marital status enum. The numbers are local to each enum and
// must not be carried from one to the other.
template <>
struct EnumMeta<EnumsSexType> {
  static constexpr std::string_view kXmlTypeName = "Enums.SexType";
  static constexpr std::string_view kNamespace = Xmlns::kCoreHelpers;
  // The three texts are spelled exactly like the enumerators, including case. They are data rather
  // than identifiers, so the compiler does not notice a misspelling.
  static constexpr std::array<EnumName<EnumsSexType>, 3> kMembers{{
      {EnumsSexType::Male, "Male"},
      {EnumsSexType::Female, "Female"},
      {EnumsSexType::Unknown, "Unknown"},
  }};
};

template <>
struct EnumMeta<ConstantsAndEnumsLegalForm> {
  static constexpr std::string_view kXmlTypeName = "ConstantsAndEnums.LegalForm";
  // This enum belongs to a different namespace from the three before it. Copying one of those
  // blocks for a new enum therefore means checking this constant as well as the type name.
  static constexpr std::string_view kNamespace = Xmlns::kWebAdminDb;
  static constexpr std::array<EnumName<ConstantsAndEnumsLegalForm>, 3> kMembers{{
      {ConstantsAndEnumsLegalForm::PHYSICAL_PERSON, "PHYSICAL_PERSON"},
      {ConstantsAndEnumsLegalForm::LEGAL_PERSON, "LEGAL_PERSON"},
      {ConstantsAndEnumsLegalForm::LEGAL_PHYSICAL_PERSON, "LEGAL_PHYSICAL_PERSON"},
  }};
};

// Members that share a name with a record type ("CodeList", "CodeListData") name their types fully
// qualified, so the member does not change what the type name means inside the struct.
struct ClientLegalPersonExport;
struct CodeListGroup;
struct CodeListDataExport;
struct CodeListExport;
struct CodeListData;
// This is the forward declaration the code depends on: `CodeListData` names `CodeList` before its
// definition, while `CodeList` in turn holds `CodeListData` values. The other records listed here
// are defined before another record uses them.
struct CodeList;
struct ClientPhysicalPersonExport;
struct ClientsExport;
struct TextInfoExport;
struct ClientsFullDetailExport;
struct CountryExport;

/// Company data of a client that is a legal person.
struct ClientLegalPersonExport {
  // The number alone cannot say whether an id was supplied, since 0 is also its initial value.
  // Read it together with the flag that follows; the same value-and-flag pairing is used for
  // numbers, booleans, enums and dates throughout these records.
  std::int32_t ClientId = 0;
  // Nothing in the struct links the flag to the value. Code that fills a record by hand must set
  // both: `ClientId = 5` with the flag still false is a record that holds a number but does not
  // declare it as given.
  bool ClientIdSpecified = false;
  // Optional text has no separate flag; an empty optional already means that there is no value. An
  // empty string is a different state, so `DIC` without a value and `DIC` holding "" do not
  // compare equal.
  std::optional<std::string> DIC;
  std::optional<std::string> ICO;
  std::optional<std::string> IC_DPH;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  // With its flag, this boolean has three readings: flag false means nothing was stated, flag true
  // with false means explicitly no, and flag true with true means yes. Testing the value alone
  // merges the first two.
  bool IsPhysicalPerson = false;
  bool IsPhysicalPersonSpecified = false;
  std::optional<std::string> Name;
  // The comparison is member by member and includes the flags. Two records that both hold
  // `ClientId` 0 still differ when only one of them has `ClientIdSpecified` set.
  bool operator==(const ClientLegalPersonExport&) const = default;
};

// Describes the record to the codec as data instead of hand-written reading code. It stands after
// the struct because taking `&R::ClientId` and the other member pointers needs the complete type.
template <>
struct RecordMeta<ClientLegalPersonExport> {
  using R = ClientLegalPersonExport;
  using Base = NoBase;
  // The element type name is a literal independent of the C++ identifier. Renaming the struct must
  // leave this string alone, or the record would be described under another name.
  static constexpr std::string_view kName = "ClientLegalPersonExport";
  static constexpr std::string_view kNamespace = Xmlns::kClientsExport;
  // A tuple is used because the entries have different types: each depends on the type of the
  // member it points to. The element names are in byte order, as in the other records, so `ICO`
  // precedes `IC_DPH` ('O' sorts before '_'). Insert a new member at its place in that order.
  static constexpr auto kMembers = std::tuple{
      Flagged("ClientId", &R::ClientId, &R::ClientIdSpecified),
      Nillable("DIC", &R::DIC),
      Nillable("ICO", &R::ICO),
      Nillable("IC_DPH", &R::IC_DPH),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsPhysicalPerson", &R::IsPhysicalPerson, &R::IsPhysicalPersonSpecified),
      Nillable("Name", &R::Name),
  };
};

/// A group of code lists.
struct CodeListGroup {
  bool Active = false;
  bool ActiveSpecified = false;
  // The plain and the translated text are independent optionals. Either may be missing while the
  // other is present, and the record itself offers no fallback from one to the other.
  std::optional<std::string> Description;
  std::optional<std::string> DescriptionTranslated;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  std::optional<std::string> Name;
  std::optional<std::string> NameTranslated;
  // This is only a stored switch. Nothing in the record uses it to decide whether `NameTranslated`
  // or `DescriptionTranslated` is filled, so look at those optionals directly.
  bool Translate = false;
  bool TranslateSpecified = false;
  bool operator==(const CodeListGroup&) const = default;
};

template <>
struct RecordMeta<CodeListGroup> {
  using R = CodeListGroup;
  using Base = NoBase;
  static constexpr std::string_view kName = "CodeListGroup";
  static constexpr std::string_view kNamespace = Xmlns::kCodeList;
  // Adding a field to the struct does not add it here. A field without an entry would still take
  // part in `==` but would not be described to the codec, so both lists have to be edited
  // together.
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      Nillable("Description", &R::Description),
      Nillable("DescriptionTranslated", &R::DescriptionTranslated),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Nillable("Name", &R::Name),
      Nillable("NameTranslated", &R::NameTranslated),
      Flagged("Translate", &R::Translate, &R::TranslateSpecified),
  };
};

/// One value of an exported code list.
struct CodeListDataExport {
  bool Active = false;
  bool ActiveSpecified = false;
  // The export form refers to its list by number and name instead of holding a `CodeList` object.
  // That keeps this record flat: it contains no other record and cannot form a cycle.
  std::int32_t CodeListId = 0;
  bool CodeListIdSpecified = false;
  // The lower-case `l` is part of the element name, and the table repeats it. It also decides the
  // position there: `CodeListId` comes first because 'L' sorts before 'l'.
  std::optional<std::string> CodelistName;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  bool IsDefault = false;
  bool IsDefaultSpecified = false;
  std::optional<std::string> Name;
  // `Rank` is kept as plain data. Neither this record nor the vector that holds such records sorts
  // by it, so code that wants ranked values must order them itself and check the flag first.
  std::int32_t Rank = 0;
  bool RankSpecified = false;
  std::optional<std::string> Value;
  bool operator==(const CodeListDataExport&) const = default;
};

template <>
struct RecordMeta<CodeListDataExport> {
  using R = CodeListDataExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "CodeListDataExport";
  // The export records use their own namespace constant, separate from the one used by
  // `CodeListGroup`, `CodeListData` and `CodeList`. Similar member names therefore do not make the
  // two families interchangeable.
  static constexpr std::string_view kNamespace = Xmlns::kCodeListExport;
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      Flagged("CodeListId", &R::CodeListId, &R::CodeListIdSpecified),
      Nillable("CodelistName", &R::CodelistName),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsDefault", &R::IsDefault, &R::IsDefaultSpecified),
      Nillable("Name", &R::Name),
      Flagged("Rank", &R::Rank, &R::RankSpecified),
      Nillable("Value", &R::Value),
  };
};

/// The export form of a code list.
struct CodeListExport {
  bool Active = false;
  bool ActiveSpecified = false;
  // The optional around the vector keeps a missing list apart from a list with no entries. Check
  // that it has a value before iterating. The full qualification is needed because the member is
  // called `CodeListData`, which is also the name of a record type.
  std::optional<std::vector<::BaseService::WebServices::CodeListDataExport>> CodeListData;
  std::int32_t CodeListGroupId = 0;
  bool CodeListGroupIdSpecified = false;
  // This is a separate number, not the size of the vector, and nothing here keeps the two equal.
  // Use `CodeListData->size()` for loop bounds once the optional is known to hold a list.
  std::int32_t DataCount = 0;
  bool DataCountSpecified = false;
  std::optional<std::string> Description;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  bool IsRequired = false;
  bool IsRequiredSpecified = false;
  std::optional<std::string> Name;
  std::int32_t Rank = 0;
  bool RankSpecified = false;
  bool ShowDescription = false;
  bool ShowDescriptionSpecified = false;
  bool ShowName = false;
  bool ShowNameSpecified = false;
  std::optional<std::string> Template;
  bool Translate = false;
  bool TranslateSpecified = false;
  // The vectors are compared element by element in order. Two lists with the same values in a
  // different sequence are unequal, even if their `Rank` numbers would sort them identically.
  bool operator==(const CodeListExport&) const = default;
};

template <>
struct RecordMeta<CodeListExport> {
  using R = CodeListExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "CodeListExport";
  static constexpr std::string_view kNamespace = Xmlns::kCodeListExport;
  // `ArrayOf` receives two names: `CodeListData` for the member and `CodeListDataExport` for its
  // items. They differ here, whereas in `CodeList` both are `CodeListData`, so the second name
  // must not be derived from the first. The items share this record's namespace, and no namespace
  // argument is passed.
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      ArrayOf("CodeListData", &R::CodeListData, "CodeListDataExport"),
      Flagged("CodeListGroupId", &R::CodeListGroupId, &R::CodeListGroupIdSpecified),
      Flagged("DataCount", &R::DataCount, &R::DataCountSpecified),
      Nillable("Description", &R::Description),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsRequired", &R::IsRequired, &R::IsRequiredSpecified),
      Nillable("Name", &R::Name),
      Flagged("Rank", &R::Rank, &R::RankSpecified),
      Flagged("ShowDescription", &R::ShowDescription, &R::ShowDescriptionSpecified),
      Flagged("ShowName", &R::ShowName, &R::ShowNameSpecified),
      Nillable("Template", &R::Template),
      Flagged("Translate", &R::Translate, &R::TranslateSpecified),
  };
};

/// One value of a code list; may carry code lists of its own, to any depth.
struct CodeListData {
  bool Active = false;
  bool ActiveSpecified = false;
  // `CodeList` is still an incomplete type at this point, and it contains values of this very
  // struct. A direct member or a `std::optional` would need the complete type and would give the
  // struct infinite size; `Box` breaks that cycle.
  Box<::BaseService::WebServices::CodeList> ChildCodeList;
  // A second, independent link to the same type. Code that walks the structure should decide which
  // of the two links it follows, test for emptiness before going down, and not assume a fixed
  // depth.
  Box<::BaseService::WebServices::CodeList> CodeList;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  bool IsDefault = false;
  bool IsDefaultSpecified = false;
  // `IsUserTextOption` and `ValueOptions` are stored independently. The record does not require
  // the text to be present when the switch is true, so check the optional separately.
  bool IsUserTextOption = false;
  bool IsUserTextOptionSpecified = false;
  std::optional<std::string> Name;
  std::int32_t Rank = 0;
  bool RankSpecified = false;
  std::optional<std::string> Value;
  std::optional<std::string> ValueOptions;
  // Equality goes through `Box` into both nested code lists, and from there back to further values
  // of this type. How the boxed contents are compared is decided by the `==` of `Box`, and the
  // cost may grow with the nesting.
  bool operator==(const CodeListData&) const = default;
};

template <>
struct RecordMeta<CodeListData> {
  using R = CodeListData;
  using Base = NoBase;
  static constexpr std::string_view kName = "CodeListData";
  static constexpr std::string_view kNamespace = Xmlns::kCodeList;
  // The entries store only pointers to members of `R`, so this table can be written while
  // `CodeList` is still incomplete. The boxed links use the same `Nillable` helper as the optional
  // strings, because both kinds can be empty without a separate flag.
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      Nillable("ChildCodeList", &R::ChildCodeList),
      Nillable("CodeList", &R::CodeList),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsDefault", &R::IsDefault, &R::IsDefaultSpecified),
      Flagged("IsUserTextOption", &R::IsUserTextOption, &R::IsUserTextOptionSpecified),
      Nillable("Name", &R::Name),
      Flagged("Rank", &R::Rank, &R::RankSpecified),
      Nillable("Value", &R::Value),
      Nillable("ValueOptions", &R::ValueOptions),
  };
};

/// A list of selectable values.
struct CodeList {
  bool Active = false;
  bool ActiveSpecified = false;
  // This vector closes the recursion: a list holds values, and each value may hold lists again.
  // `CodeListData` is complete by now, so its values can be stored directly in the vector, without
  // a box for each.
  std::optional<std::vector<::BaseService::WebServices::CodeListData>> CodeListData;
  // Member and type share the name `CodeListGroup`. The leading `::` path keeps the type lookup
  // independent of the member, since a name that changes meaning inside a class makes the program
  // ill-formed.
  Box<::BaseService::WebServices::CodeListGroup> CodeListGroup;
  std::optional<std::string> Description;
  std::optional<std::string> DescriptionTranslated;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  // Holds the export form of a list, whose record has another namespace constant than `CodeList`
  // itself. The two copies of fields such as `Name` and `Rank` are not synchronised by anything in
  // these structs.
  Box<::BaseService::WebServices::CodeListExport> ImportExport;
  bool IsRequired = false;
  bool IsRequiredSpecified = false;
  std::optional<std::string> Name;
  std::optional<std::string> NameTranslated;
  std::int32_t Rank = 0;
  bool RankSpecified = false;
  bool ShowDescription = false;
  bool ShowDescriptionSpecified = false;
  bool ShowName = false;
  bool ShowNameSpecified = false;
  std::optional<std::string> Template;
  bool Translate = false;
  bool TranslateSpecified = false;
  // Compares the values, the group and the export form as well as the list's own fields. A
  // difference deep inside a nested value can therefore make two lists unequal although their `Id`
  // is the same.
  bool operator==(const CodeList&) const = default;
};

template <>
struct RecordMeta<CodeList> {
  using R = CodeList;
  using Base = NoBase;
  static constexpr std::string_view kName = "CodeList";
  static constexpr std::string_view kNamespace = Xmlns::kCodeList;
  // `CodeListData` appears twice in its entry: first as the element that wraps the list, then as
  // the name of each item. `CodeListGroup` and `ImportExport` are single boxed records and use
  // `Nillable`.
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      ArrayOf("CodeListData", &R::CodeListData, "CodeListData"),
      Nillable("CodeListGroup", &R::CodeListGroup),
      Nillable("Description", &R::Description),
      Nillable("DescriptionTranslated", &R::DescriptionTranslated),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Nillable("ImportExport", &R::ImportExport),
      Flagged("IsRequired", &R::IsRequired, &R::IsRequiredSpecified),
      Nillable("Name", &R::Name),
      Nillable("NameTranslated", &R::NameTranslated),
      Flagged("Rank", &R::Rank, &R::RankSpecified),
      Flagged("ShowDescription", &R::ShowDescription, &R::ShowDescriptionSpecified),
      Flagged("ShowName", &R::ShowName, &R::ShowNameSpecified),
      Nillable("Template", &R::Template),
      Flagged("Translate", &R::Translate, &R::TranslateSpecified),
  };
};

/// Person data of a client that is a natural person.
struct ClientPhysicalPersonExport {
  std::int32_t ClientId = 0;
  bool ClientIdSpecified = false;
  // The creation and update times are real `DateTime` values with flags, while the birth date
  // below is optional text. The default-constructed value is only a placeholder until
  // `DateCreatedSpecified` is true.
  DateTime DateCreated;
  bool DateCreatedSpecified = false;
  DateTime DateLastUpdate;
  bool DateLastUpdateSpecified = false;
  // As this is text, it has no flag and no format guaranteed by the type. Comparing two birth
  // dates compares their characters, so the same day written in two ways counts as different.
  std::optional<std::string> DateOfBirth;
  std::optional<std::string> FamilyName;
  // The spelling is part of the element name in the table and must be kept in both places. The
  // value is a whole code-list entry, which may itself lead to nested lists, so a person record is
  // not necessarily shallow.
  Box<::BaseService::WebServices::CodeListData> HighetsEducation;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  // The braces give the value 0, which is `Single`. With `MaritalStatusSpecified` false the field
  // therefore looks like a valid answer, and the flag must be checked before it is used.
  EnumsMaritalStatus MaritalStatus{};
  bool MaritalStatusSpecified = false;
  std::optional<std::string> MiddleName;
  std::optional<std::string> Name;
  std::optional<std::string> PersonalId;
  // The untouched value is `Male`, because that member is 0, and not `Unknown`, which is 2. Code
  // that skips the flag would report a sex that was never given.
  EnumsSexType Sex{};
  bool SexSpecified = false;
  std::optional<std::string> TitleAfterName;
  std::optional<std::string> TitleBeforeName;
  bool operator==(const ClientPhysicalPersonExport&) const = default;
};

template <>
struct RecordMeta<ClientPhysicalPersonExport> {
  using R = ClientPhysicalPersonExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "ClientPhysicalPersonExport";
  static constexpr std::string_view kNamespace = Xmlns::kClientsExport;
  // The entry kinds follow the field types: the dates and enums have flags and use `Flagged`,
  // while the text and the boxed education entry use `Nillable`. Changing a field from text to a
  // flagged type means changing its entry too.
  static constexpr auto kMembers = std::tuple{
      Flagged("ClientId", &R::ClientId, &R::ClientIdSpecified),
      Flagged("DateCreated", &R::DateCreated, &R::DateCreatedSpecified),
      Flagged("DateLastUpdate", &R::DateLastUpdate, &R::DateLastUpdateSpecified),
      Nillable("DateOfBirth", &R::DateOfBirth),
      Nillable("FamilyName", &R::FamilyName),
      Nillable("HighetsEducation", &R::HighetsEducation),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("MaritalStatus", &R::MaritalStatus, &R::MaritalStatusSpecified),
      Nillable("MiddleName", &R::MiddleName),
      Nillable("Name", &R::Name),
      Nillable("PersonalId", &R::PersonalId),
      Flagged("Sex", &R::Sex, &R::SexSpecified),
      Nillable("TitleAfterName", &R::TitleAfterName),
      Nillable("TitleBeforeName", &R::TitleBeforeName),
  };
};

/// The client record of a client detail answer.
struct ClientsExport {
  // This number has two markers, the optional and the flag. The struct allows the flag to be true
  // while the optional is empty, so check both before dereferencing; the flag alone does not prove
  // that a number is there.
  std::optional<std::int32_t> AddressCountryId;
  bool AddressCountryIdSpecified = false;
  std::optional<std::string> AddressCountryName;
  std::optional<std::int32_t> Age;
  bool AgeSpecified = false;
  std::optional<std::string> BankConnection;
  // Unlike `AddressCountryId`, this id is a plain integer and has no empty state of its own. Only
  // the flag distinguishes an unset branch from the number 0.
  std::int32_t BranchId = 0;
  bool BranchIdSpecified = false;
  std::optional<std::string> BranchName;
  std::optional<std::int32_t> ChildrenCount;
  bool ChildrenCountSpecified = false;
  std::optional<std::string> City;
  std::optional<std::string> ClientTypeDesc;
  std::int32_t ClientTypeId = 0;
  bool ClientTypeIdSpecified = false;
  std::optional<std::string> Company;
  std::optional<std::string> ContactName;
  std::optional<std::string> CountryDesc;
  std::optional<std::int32_t> CountryId;
  bool CountryIdSpecified = false;
  // The dates in this record are optional text, unlike the `DateTime` fields of
  // `ClientPhysicalPersonExport`. They have to be parsed before they can be compared as points in
  // time.
  std::optional<std::string> DateMadeClient;
  std::optional<std::string> DateOfBirth;
  std::optional<std::string> DateOfCreationAppFormat;
  std::optional<std::string> DateOfRegFinishedAppFormat;
  // The lower-case `c` is deliberate data: the element name in the table has the same spelling. It
  // also places the entry after `DateOfRegFinishedAppFormat`, because upper-case letters sort
  // before lower-case ones.
  std::optional<std::string> Datecreated;
  std::optional<std::string> Dateupdated;
  std::optional<std::string> Description;
  std::optional<std::string> Dic;
  std::optional<std::string> Email;
  bool Enabled = false;
  bool EnabledSpecified = false;
  std::optional<std::string> Fax;
  std::optional<std::string> Firstname;
  bool HasAdminAccess = false;
  bool HasAdminAccessSpecified = false;
  bool HasECard = false;
  bool HasECardSpecified = false;
  std::optional<std::string> HouseNumber;
  std::optional<std::string> HouseRegistrationNumber;
  std::optional<std::string> Ico;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  bool IsCompany = false;
  bool IsCompanySpecified = false;
  bool IsVerified = false;
  bool IsVerifiedSpecified = false;
  std::optional<std::string> Lastlogin;
  std::optional<std::string> Lastname;
  // Starts as `PHYSICAL_PERSON`, the member with value 0. The flag has to be true before the field
  // says anything about the client.
  ConstantsAndEnumsLegalForm LegalForm{};
  bool LegalFormSpecified = false;
  // Company and person details are separate boxed records, and either may be empty. Nothing here
  // ties them to `LegalForm` or `IsCompany`, so test the box itself before reading it instead of
  // inferring its presence from those fields.
  Box<::BaseService::WebServices::ClientLegalPersonExport> LegalPerson;
  std::int32_t LevelId = 0;
  bool LevelIdSpecified = false;
  std::optional<std::string> LevelName;
  std::int32_t Logins = 0;
  bool LoginsSpecified = false;
  bool Mlist = false;
  bool MlistSpecified = false;
  std::optional<std::string> Note;
  std::optional<std::int32_t> ParentAgent;
  bool ParentAgentSpecified = false;
  std::optional<std::string> Password;
  std::optional<std::string> PersonalId;
  std::int32_t Photo = 0;
  bool PhotoSpecified = false;
  Box<::BaseService::WebServices::ClientPhysicalPersonExport> PhysicalPerson;
  std::optional<std::string> PreferedLanguageDesc;
  std::optional<std::int32_t> PreferedLanguageId;
  bool PreferedLanguageIdSpecified = false;
  std::optional<std::string> PropperName;
  std::optional<std::string> Psc;
  std::optional<std::string> RefusedRegistrationDate;
  bool RegistrationFinished = false;
  bool RegistrationFinishedSpecified = false;
  // Here the sex is an optional number, not `EnumsSexType` as in the nested person record. No
  // mapping between the two is defined in these records, so do not cast one to the other on the
  // strength of the shared name.
  std::optional<std::int32_t> Sex;
  bool SexSpecified = false;
  std::optional<std::string> SexDesc;
  std::optional<std::string> State;
  std::optional<std::string> Street;
  std::optional<std::string> SubjectOfInterest;
  std::optional<std::string> Tel;
  std::optional<std::string> TitleAfter;
  std::optional<std::string> TitleBefore;
  std::int32_t TypeId = 0;
  bool TypeIdSpecified = false;
  std::optional<std::string> TypeType;
  std::optional<std::string> UserGroups;
  std::optional<std::string> Username;
  std::optional<std::string> VerificationDate;
  std::optional<std::string> VerificationIp;
  std::optional<std::string> Web;
  // Includes the volatile fields, such as `Logins` and `Lastlogin`. Two answers about the same
  // client can therefore be unequal after nothing more than another login; compare `Id` and its
  // flag to match clients.
  bool operator==(const ClientsExport&) const = default;
};

template <>
struct RecordMeta<ClientsExport> {
  using R = ClientsExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "ClientsExport";
  static constexpr std::string_view kNamespace = Xmlns::kClientsExport;
  // Optional integers such as `AddressCountryId`, `Age` and `Sex` go through `Flagged`, like the
  // plain ones, because they carry a flag as well. `Nillable` is used for members without one. The
  // presence of the flag, not the optional, decides which helper fits.
  static constexpr auto kMembers = std::tuple{
      Flagged("AddressCountryId", &R::AddressCountryId, &R::AddressCountryIdSpecified),
      Nillable("AddressCountryName", &R::AddressCountryName),
      Flagged("Age", &R::Age, &R::AgeSpecified),
      Nillable("BankConnection", &R::BankConnection),
      Flagged("BranchId", &R::BranchId, &R::BranchIdSpecified),
      Nillable("BranchName", &R::BranchName),
      Flagged("ChildrenCount", &R::ChildrenCount, &R::ChildrenCountSpecified),
      Nillable("City", &R::City),
      Nillable("ClientTypeDesc", &R::ClientTypeDesc),
      Flagged("ClientTypeId", &R::ClientTypeId, &R::ClientTypeIdSpecified),
      Nillable("Company", &R::Company),
      Nillable("ContactName", &R::ContactName),
      Nillable("CountryDesc", &R::CountryDesc),
      Flagged("CountryId", &R::CountryId, &R::CountryIdSpecified),
      Nillable("DateMadeClient", &R::DateMadeClient),
      Nillable("DateOfBirth", &R::DateOfBirth),
      Nillable("DateOfCreationAppFormat", &R::DateOfCreationAppFormat),
      Nillable("DateOfRegFinishedAppFormat", &R::DateOfRegFinishedAppFormat),
      Nillable("Datecreated", &R::Datecreated),
      Nillable("Dateupdated", &R::Dateupdated),
      Nillable("Description", &R::Description),
      Nillable("Dic", &R::Dic),
      Nillable("Email", &R::Email),
      Flagged("Enabled", &R::Enabled, &R::EnabledSpecified),
      Nillable("Fax", &R::Fax),
      Nillable("Firstname", &R::Firstname),
      Flagged("HasAdminAccess", &R::HasAdminAccess, &R::HasAdminAccessSpecified),
      Flagged("HasECard", &R::HasECard, &R::HasECardSpecified),
      Nillable("HouseNumber", &R::HouseNumber),
      Nillable("HouseRegistrationNumber", &R::HouseRegistrationNumber),
      Nillable("Ico", &R::Ico),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsCompany", &R::IsCompany, &R::IsCompanySpecified),
      Flagged("IsVerified", &R::IsVerified, &R::IsVerifiedSpecified),
      Nillable("Lastlogin", &R::Lastlogin),
      Nillable("Lastname", &R::Lastname),
      Flagged("LegalForm", &R::LegalForm, &R::LegalFormSpecified),
      Nillable("LegalPerson", &R::LegalPerson),
      Flagged("LevelId", &R::LevelId, &R::LevelIdSpecified),
      Nillable("LevelName", &R::LevelName),
      Flagged("Logins", &R::Logins, &R::LoginsSpecified),
      Flagged("Mlist", &R::Mlist, &R::MlistSpecified),
      Nillable("Note", &R::Note),
      Flagged("ParentAgent", &R::ParentAgent, &R::ParentAgentSpecified),
      Nillable("Password", &R::Password),
      Nillable("PersonalId", &R::PersonalId),
      Flagged("Photo", &R::Photo, &R::PhotoSpecified),
      Nillable("PhysicalPerson", &R::PhysicalPerson),
      Nillable("PreferedLanguageDesc", &R::PreferedLanguageDesc),
      Flagged("PreferedLanguageId", &R::PreferedLanguageId, &R::PreferedLanguageIdSpecified),
      Nillable("PropperName", &R::PropperName),
      Nillable("Psc", &R::Psc),
      Nillable("RefusedRegistrationDate", &R::RefusedRegistrationDate),
      Flagged("RegistrationFinished", &R::RegistrationFinished, &R::RegistrationFinishedSpecified),
      Flagged("Sex", &R::Sex, &R::SexSpecified),
      Nillable("SexDesc", &R::SexDesc),
      Nillable("State", &R::State),
      Nillable("Street", &R::Street),
      Nillable("SubjectOfInterest", &R::SubjectOfInterest),
      Nillable("Tel", &R::Tel),
      Nillable("TitleAfter", &R::TitleAfter),
      Nillable("TitleBefore", &R::TitleBefore),
      Flagged("TypeId", &R::TypeId, &R::TypeIdSpecified),
      Nillable("TypeType", &R::TypeType),
      Nillable("UserGroups", &R::UserGroups),
      Nillable("Username", &R::Username),
      Nillable("VerificationDate", &R::VerificationDate),
      Nillable("VerificationIp", &R::VerificationIp),
      Nillable("Web", &R::Web),
  };
};

/// A text note attached to a client.
struct TextInfoExport {
  bool Active = false;
  bool ActiveSpecified = false;
  std::int32_t AdminUserId = 0;
  bool AdminUserIdSpecified = false;
  // The code-list value is given as a number and a name, not as a nested record. The two are
  // independent: the number needs its flag, the name its optional, and one may be present without
  // the other.
  std::int32_t CodeListDataId = 0;
  bool CodeListDataIdSpecified = false;
  std::optional<std::string> CodeListDataName;
  std::optional<std::string> CreatedByAdminUserPropperName;
  std::optional<std::string> CreatedByClientPropperName;
  // `DateCreated` and `DateCreatedAppFormat` are two separate texts. Setting one does not update
  // the other, so code that builds such a record must fill both if it needs both.
  std::optional<std::string> DateCreated;
  std::optional<std::string> DateCreatedAppFormat;
  std::optional<std::string> DateUpdated;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  std::optional<std::string> LongText;
  std::int32_t ObjectId = 0;
  bool ObjectIdSpecified = false;
  std::optional<std::string> ShortText;
  bool operator==(const TextInfoExport&) const = default;
};

template <>
struct RecordMeta<TextInfoExport> {
  using R = TextInfoExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "TextInfoExport";
  // Differs from the namespace of the client record that holds these notes. The array entry for
  // `OtherText` has to name this constant explicitly for that reason.
  static constexpr std::string_view kNamespace = Xmlns::kCommonExport;
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      Flagged("AdminUserId", &R::AdminUserId, &R::AdminUserIdSpecified),
      Flagged("CodeListDataId", &R::CodeListDataId, &R::CodeListDataIdSpecified),
      Nillable("CodeListDataName", &R::CodeListDataName),
      Nillable("CreatedByAdminUserPropperName", &R::CreatedByAdminUserPropperName),
      Nillable("CreatedByClientPropperName", &R::CreatedByClientPropperName),
      Nillable("DateCreated", &R::DateCreated),
      Nillable("DateCreatedAppFormat", &R::DateCreatedAppFormat),
      Nillable("DateUpdated", &R::DateUpdated),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Nillable("LongText", &R::LongText),
      Flagged("ObjectId", &R::ObjectId, &R::ObjectIdSpecified),
      Nillable("ShortText", &R::ShortText),
  };
};

/// The extended client record of a full client detail answer.
struct ClientsFullDetailExport {
  // This struct does not derive from `ClientsExport`, although many field names recur. Both are
  // described with `NoBase`, so a field added to one does not appear in the other, and fields with
  // equal names still need checking for equal types.
  std::optional<std::string> Additional1;
  std::optional<std::string> Additional2;
  std::optional<std::string> Additional3;
  std::optional<std::string> Additional4;
  std::optional<std::string> Additional5;
  std::optional<std::string> Additional6;
  std::optional<std::string> AdditionalDescription;
  std::optional<std::string> AdditionalLatitude;
  std::optional<std::string> AdditionalLongtitude;
  std::optional<std::string> AdditionalNote;
  std::optional<std::string> AdditionalSignature;
  std::optional<std::int32_t> Age;
  bool AgeSpecified = false;
  std::optional<std::string> BankConnection;
  std::optional<std::string> BecomeAgentDateRequest;
  bool BecomeAgentGroup = false;
  bool BecomeAgentGroupSpecified = false;
  std::int32_t BranchId = 0;
  bool BranchIdSpecified = false;
  std::optional<std::string> BranchName;
  bool CanSignIn = false;
  bool CanSignInSpecified = false;
  bool CanUnsign = false;
  bool CanUnsignSpecified = false;
  std::optional<std::int32_t> ChildrenCount;
  bool ChildrenCountSpecified = false;
  std::optional<std::string> City;
  // In this record the client's kind is an enum, where `ClientsExport` has the number
  // `ClientTypeId` with a description. Unset, it reads as `CLIENT`, the member with value 0, so
  // the flag decides whether that is an answer.
  EnumsClientsGroups ClientType{};
  bool ClientTypeSpecified = false;
  std::optional<std::string> Company;
  std::optional<std::int32_t> ContactPersonAge;
  bool ContactPersonAgeSpecified = false;
  std::optional<std::string> ContactPersonCity;
  // Optional and flagged, like `CountryId`, while `CorrespondentAddressCountryId` and
  // `PropperAddressCountryId` are plain integers. Code shared between the country fields must
  // handle both forms: a plain 0 without its flag corresponds to an empty optional here.
  std::optional<std::int32_t> ContactPersonCountryId;
  bool ContactPersonCountryIdSpecified = false;
  std::optional<std::string> ContactPersonDateOfBirth;
  std::optional<std::string> ContactPersonEmail;
  std::optional<std::string> ContactPersonFName;
  std::optional<std::string> ContactPersonFax;
  std::optional<std::string> ContactPersonLName;
  std::optional<std::string> ContactPersonPSC;
  std::int32_t ContactPersonPhoto = 0;
  bool ContactPersonPhotoSpecified = false;
  std::optional<std::string> ContactPersonPhotoExt;
  std::optional<std::string> ContactPersonPhotoUrl;
  std::optional<std::string> ContactPersonPosition;
  std::optional<std::int32_t> ContactPersonSex;
  bool ContactPersonSexSpecified = false;
  std::optional<std::string> ContactPersonState;
  std::optional<std::string> ContactPersonStreet;
  std::optional<std::string> ContactPersonTel;
  std::optional<std::string> ContactPersonTitleAfter;
  std::optional<std::string> ContactPersonTitleBefore;
  std::optional<std::string> CorrespondentAddress;
  std::optional<std::string> CorrespondentAddressCity;
  std::optional<std::string> CorrespondentAddressCountry;
  std::int32_t CorrespondentAddressCountryId = 0;
  bool CorrespondentAddressCountryIdSpecified = false;
  std::optional<std::string> CorrespondentAddressHouseNumber;
  std::optional<std::string> CorrespondentAddressPsc;
  std::optional<std::string> CorrespondentAddressStreet;
  std::optional<std::string> CountryDesc;
  std::optional<std::int32_t> CountryId;
  bool CountryIdSpecified = false;
  std::optional<std::string> DateDeactivated;
  std::optional<std::string> DateMadeClient;
  std::optional<std::string> DateOfBirth;
  std::optional<std::string> Datecreated;
  std::optional<std::string> Dateupdated;
  std::optional<std::string> Description;
  std::optional<std::string> DetailDateCreated;
  std::optional<std::string> Dic;
  std::optional<std::string> ECartUrl;
  std::int32_t ECartView = 0;
  bool ECartViewSpecified = false;
  std::optional<std::string> Email;
  bool Enabled = false;
  bool EnabledSpecified = false;
  std::optional<std::string> Fax;
  std::optional<std::string> Firstname;
  bool HasECard = false;
  bool HasECardSpecified = false;
  std::optional<std::int32_t> HowDidYouLearnAboutUs;
  bool HowDidYouLearnAboutUsSpecified = false;
  std::optional<std::string> Ico;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  bool IsCompany = false;
  bool IsCompanySpecified = false;
  bool IsSignedIn = false;
  bool IsSignedInSpecified = false;
  bool IsTrained = false;
  bool IsTrainedSpecified = false;
  bool IsUnderExternalNetwork = false;
  bool IsUnderExternalNetworkSpecified = false;
  bool IsVerified = false;
  bool IsVerifiedSpecified = false;
  std::optional<std::string> Lastlogin;
  std::optional<std::string> Lastname;
  std::int32_t LevelId = 0;
  bool LevelIdSpecified = false;
  std::optional<std::string> LevelName;
  std::int32_t Logins = 0;
  bool LoginsSpecified = false;
  std::optional<std::int32_t> MatchmakerId;
  bool MatchmakerIdSpecified = false;
  std::optional<std::string> MatchmakerPropperName;
  bool Mlist = false;
  bool MlistSpecified = false;
  std::optional<std::string> NetworkType;
  std::optional<std::string> Note;
  // No value means that no list was given, and an empty vector means a list without notes. Each
  // note is stored by value, so copying the client record copies the notes too.
  std::optional<std::vector<::BaseService::WebServices::TextInfoExport>> OtherText;
  // The name says `Learned` where the client's own field says `Learn`. The difference runs through
  // the member, its flag and the element name, so the two names cannot be derived from each other
  // by adding a prefix.
  std::optional<std::int32_t> PartnerHowDidYouLearnedAboutUs;
  bool PartnerHowDidYouLearnedAboutUsSpecified = false;
  std::optional<std::string> Password;
  std::optional<std::string> PersonalId;
  std::int32_t Photo = 0;
  bool PhotoSpecified = false;
  std::optional<std::string> PhotoExt;
  std::optional<std::string> PhotoUrl;
  std::optional<std::string> PrimaryEmail;
  std::optional<std::string> PrimaryTel;
  std::optional<std::string> PrimaryWeb;
  std::optional<std::string> PropperAddress;
  std::optional<std::string> PropperAddressCity;
  std::optional<std::string> PropperAddressCountry;
  std::int32_t PropperAddressCountryId = 0;
  bool PropperAddressCountryIdSpecified = false;
  std::optional<std::string> PropperAddressHouseNumber;
  std::optional<std::string> PropperAddressPsc;
  std::optional<std::string> PropperAddressStreet;
  std::optional<std::string> PropperContact;
  std::optional<std::string> PropperName;
  std::optional<std::string> Psc;
  std::optional<std::string> REGNR;
  std::optional<std::string> RefferingCountryDesc;
  std::optional<std::int32_t> RefferingCountryId;
  bool RefferingCountryIdSpecified = false;
  std::optional<std::string> RefferingEmail;
  std::optional<std::int32_t> RefferingId;
  bool RefferingIdSpecified = false;
  std::optional<std::string> RefferingName;
  std::optional<std::string> RefferingTel;
  std::optional<std::string> RefusedRegistrationDate;
  bool RegistrationFinished = false;
  bool RegistrationFinishedSpecified = false;
  std::optional<std::string> SecondaryEmail;
  std::optional<std::string> SecondaryTel;
  std::optional<std::int32_t> Sex;
  bool SexSpecified = false;
  std::optional<std::string> SexDesc;
  std::optional<std::string> State;
  std::optional<std::string> Street;
  std::optional<std::string> SubjectOfInterest;
  std::optional<std::string> Substitutions;
  std::optional<std::string> SubstitutionsDescriptions;
  std::optional<std::string> TAXREGNR;
  std::optional<std::string> Tel;
  std::optional<std::string> TitleAfter;
  std::optional<std::string> TitleBefore;
  std::int32_t TypeId = 0;
  bool TypeIdSpecified = false;
  std::optional<std::string> TypeType;
  std::optional<std::string> UserGroups;
  std::optional<std::string> Username;
  std::optional<std::string> VATNR;
  std::optional<std::string> VerificationDate;
  std::optional<std::string> VerificationIp;
  std::optional<std::string> Web;
  // With this many members the generated comparison is the dependable one: it picks up new fields
  // without further editing. It also means that any added field, even one that is only
  // informative, starts to affect equality.
  bool operator==(const ClientsFullDetailExport&) const = default;
};

template <>
struct RecordMeta<ClientsFullDetailExport> {
  using R = ClientsFullDetailExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "ClientsFullDetailExport";
  static constexpr std::string_view kNamespace = Xmlns::kClientsExport;
  // The order is by bytes, not by dictionary: `ContactPersonFName` precedes `ContactPersonFax`
  // because 'N' sorts before 'a', and `REGNR` precedes `RefferingCountryDesc`. `OtherText` passes
  // a fourth argument because its items belong to the namespace of `TextInfoExport`, not to that
  // of this record; the arrays of the code-list records need no such argument.
  static constexpr auto kMembers = std::tuple{
      Nillable("Additional1", &R::Additional1),
      Nillable("Additional2", &R::Additional2),
      Nillable("Additional3", &R::Additional3),
      Nillable("Additional4", &R::Additional4),
      Nillable("Additional5", &R::Additional5),
      Nillable("Additional6", &R::Additional6),
      Nillable("AdditionalDescription", &R::AdditionalDescription),
      Nillable("AdditionalLatitude", &R::AdditionalLatitude),
      Nillable("AdditionalLongtitude", &R::AdditionalLongtitude),
      Nillable("AdditionalNote", &R::AdditionalNote),
      Nillable("AdditionalSignature", &R::AdditionalSignature),
      Flagged("Age", &R::Age, &R::AgeSpecified),
      Nillable("BankConnection", &R::BankConnection),
      Nillable("BecomeAgentDateRequest", &R::BecomeAgentDateRequest),
      Flagged("BecomeAgentGroup", &R::BecomeAgentGroup, &R::BecomeAgentGroupSpecified),
      Flagged("BranchId", &R::BranchId, &R::BranchIdSpecified),
      Nillable("BranchName", &R::BranchName),
      Flagged("CanSignIn", &R::CanSignIn, &R::CanSignInSpecified),
      Flagged("CanUnsign", &R::CanUnsign, &R::CanUnsignSpecified),
      Flagged("ChildrenCount", &R::ChildrenCount, &R::ChildrenCountSpecified),
      Nillable("City", &R::City),
      Flagged("ClientType", &R::ClientType, &R::ClientTypeSpecified),
      Nillable("Company", &R::Company),
      Flagged("ContactPersonAge", &R::ContactPersonAge, &R::ContactPersonAgeSpecified),
      Nillable("ContactPersonCity", &R::ContactPersonCity),
      Flagged("ContactPersonCountryId", &R::ContactPersonCountryId,
              &R::ContactPersonCountryIdSpecified),
      Nillable("ContactPersonDateOfBirth", &R::ContactPersonDateOfBirth),
      Nillable("ContactPersonEmail", &R::ContactPersonEmail),
      Nillable("ContactPersonFName", &R::ContactPersonFName),
      Nillable("ContactPersonFax", &R::ContactPersonFax),
      Nillable("ContactPersonLName", &R::ContactPersonLName),
      Nillable("ContactPersonPSC", &R::ContactPersonPSC),
      Flagged("ContactPersonPhoto", &R::ContactPersonPhoto, &R::ContactPersonPhotoSpecified),
      Nillable("ContactPersonPhotoExt", &R::ContactPersonPhotoExt),
      Nillable("ContactPersonPhotoUrl", &R::ContactPersonPhotoUrl),
      Nillable("ContactPersonPosition", &R::ContactPersonPosition),
      Flagged("ContactPersonSex", &R::ContactPersonSex, &R::ContactPersonSexSpecified),
      Nillable("ContactPersonState", &R::ContactPersonState),
      Nillable("ContactPersonStreet", &R::ContactPersonStreet),
      Nillable("ContactPersonTel", &R::ContactPersonTel),
      Nillable("ContactPersonTitleAfter", &R::ContactPersonTitleAfter),
      Nillable("ContactPersonTitleBefore", &R::ContactPersonTitleBefore),
      Nillable("CorrespondentAddress", &R::CorrespondentAddress),
      Nillable("CorrespondentAddressCity", &R::CorrespondentAddressCity),
      Nillable("CorrespondentAddressCountry", &R::CorrespondentAddressCountry),
      Flagged("CorrespondentAddressCountryId", &R::CorrespondentAddressCountryId,
              &R::CorrespondentAddressCountryIdSpecified),
      Nillable("CorrespondentAddressHouseNumber", &R::CorrespondentAddressHouseNumber),
      Nillable("CorrespondentAddressPsc", &R::CorrespondentAddressPsc),
      Nillable("CorrespondentAddressStreet", &R::CorrespondentAddressStreet),
      Nillable("CountryDesc", &R::CountryDesc),
      Flagged("CountryId", &R::CountryId, &R::CountryIdSpecified),
      Nillable("DateDeactivated", &R::DateDeactivated),
      Nillable("DateMadeClient", &R::DateMadeClient),
      Nillable("DateOfBirth", &R::DateOfBirth),
      Nillable("Datecreated", &R::Datecreated),
      Nillable("Dateupdated", &R::Dateupdated),
      Nillable("Description", &R::Description),
      Nillable("DetailDateCreated", &R::DetailDateCreated),
      Nillable("Dic", &R::Dic),
      Nillable("ECartUrl", &R::ECartUrl),
      Flagged("ECartView", &R::ECartView, &R::ECartViewSpecified),
      Nillable("Email", &R::Email),
      Flagged("Enabled", &R::Enabled, &R::EnabledSpecified),
      Nillable("Fax", &R::Fax),
      Nillable("Firstname", &R::Firstname),
      Flagged("HasECard", &R::HasECard, &R::HasECardSpecified),
      Flagged("HowDidYouLearnAboutUs", &R::HowDidYouLearnAboutUs,
              &R::HowDidYouLearnAboutUsSpecified),
      Nillable("Ico", &R::Ico),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsCompany", &R::IsCompany, &R::IsCompanySpecified),
      Flagged("IsSignedIn", &R::IsSignedIn, &R::IsSignedInSpecified),
      Flagged("IsTrained", &R::IsTrained, &R::IsTrainedSpecified),
      Flagged("IsUnderExternalNetwork", &R::IsUnderExternalNetwork,
              &R::IsUnderExternalNetworkSpecified),
      Flagged("IsVerified", &R::IsVerified, &R::IsVerifiedSpecified),
      Nillable("Lastlogin", &R::Lastlogin),
      Nillable("Lastname", &R::Lastname),
      Flagged("LevelId", &R::LevelId, &R::LevelIdSpecified),
      Nillable("LevelName", &R::LevelName),
      Flagged("Logins", &R::Logins, &R::LoginsSpecified),
      Flagged("MatchmakerId", &R::MatchmakerId, &R::MatchmakerIdSpecified),
      Nillable("MatchmakerPropperName", &R::MatchmakerPropperName),
      Flagged("Mlist", &R::Mlist, &R::MlistSpecified),
      Nillable("NetworkType", &R::NetworkType),
      Nillable("Note", &R::Note),
      ArrayOf("OtherText", &R::OtherText, "TextInfoExport", Xmlns::kCommonExport),
      Flagged("PartnerHowDidYouLearnedAboutUs", &R::PartnerHowDidYouLearnedAboutUs,
              &R::PartnerHowDidYouLearnedAboutUsSpecified),
      Nillable("Password", &R::Password),
      Nillable("PersonalId", &R::PersonalId),
      Flagged("Photo", &R::Photo, &R::PhotoSpecified),
      Nillable("PhotoExt", &R::PhotoExt),
      Nillable("PhotoUrl", &R::PhotoUrl),
      Nillable("PrimaryEmail", &R::PrimaryEmail),
      Nillable("PrimaryTel", &R::PrimaryTel),
      Nillable("PrimaryWeb", &R::PrimaryWeb),
      Nillable("PropperAddress", &R::PropperAddress),
      Nillable("PropperAddressCity", &R::PropperAddressCity),
      Nillable("PropperAddressCountry", &R::PropperAddressCountry),
      Flagged("PropperAddressCountryId", &R::PropperAddressCountryId,
              &R::PropperAddressCountryIdSpecified),
      Nillable("PropperAddressHouseNumber", &R::PropperAddressHouseNumber),
      Nillable("PropperAddressPsc", &R::PropperAddressPsc),
      Nillable("PropperAddressStreet", &R::PropperAddressStreet),
      Nillable("PropperContact", &R::PropperContact),
      Nillable("PropperName", &R::PropperName),
      Nillable("Psc", &R::Psc),
      Nillable("REGNR", &R::REGNR),
      Nillable("RefferingCountryDesc", &R::RefferingCountryDesc),
      Flagged("RefferingCountryId", &R::RefferingCountryId, &R::RefferingCountryIdSpecified),
      Nillable("RefferingEmail", &R::RefferingEmail),
      Flagged("RefferingId", &R::RefferingId, &R::RefferingIdSpecified),
      Nillable("RefferingName", &R::RefferingName),
      Nillable("RefferingTel", &R::RefferingTel),
      Nillable("RefusedRegistrationDate", &R::RefusedRegistrationDate),
      Flagged("RegistrationFinished", &R::RegistrationFinished, &R::RegistrationFinishedSpecified),
      Nillable("SecondaryEmail", &R::SecondaryEmail),
      Nillable("SecondaryTel", &R::SecondaryTel),
      Flagged("Sex", &R::Sex, &R::SexSpecified),
      Nillable("SexDesc", &R::SexDesc),
      Nillable("State", &R::State),
      Nillable("Street", &R::Street),
      Nillable("SubjectOfInterest", &R::SubjectOfInterest),
      Nillable("Substitutions", &R::Substitutions),
      Nillable("SubstitutionsDescriptions", &R::SubstitutionsDescriptions),
      Nillable("TAXREGNR", &R::TAXREGNR),
      Nillable("Tel", &R::Tel),
      Nillable("TitleAfter", &R::TitleAfter),
      Nillable("TitleBefore", &R::TitleBefore),
      Flagged("TypeId", &R::TypeId, &R::TypeIdSpecified),
      Nillable("TypeType", &R::TypeType),
      Nillable("UserGroups", &R::UserGroups),
      Nillable("Username", &R::Username),
      Nillable("VATNR", &R::VATNR),
      Nillable("VerificationDate", &R::VerificationDate),
      Nillable("VerificationIp", &R::VerificationIp),
      Nillable("Web", &R::Web),
  };
};

/// One country of the reference data.
struct CountryExport {
  // An inactive country and one without a stated activity both have false here. A filter on
  // `Active` should look at `ActiveSpecified` too, or it drops countries whose state was simply
  // not given.
  bool Active = false;
  bool ActiveSpecified = false;
  // The currency is a flagged number plus an optional name. The record has no nested currency
  // object, and neither field guarantees the other.
  std::int32_t CurrencyId = 0;
  bool CurrencyIdSpecified = false;
  std::optional<std::string> CurrencyName;
  std::int32_t Id = 0;
  bool IdSpecified = false;
  // Nothing in this record limits the flag to one country. Code that looks for the default must
  // cope with finding none or several in a list.
  bool IsDefault = false;
  bool IsDefaultSpecified = false;
  std::optional<std::string> IsoCode;
  std::int32_t ItemsCount = 0;
  bool ItemsCountSpecified = false;
  std::int32_t WebLanguageId = 0;
  bool WebLanguageIdSpecified = false;
  std::optional<std::string> WebLanguageLang;
  // The numbered texts are fourteen separate members, not an array, so they cannot be indexed by
  // number. They are declared in the order of the table, where `X10` to `X14` come before `X2`.
  std::optional<std::string> X1;
  std::optional<std::string> X10;
  std::optional<std::string> X11;
  std::optional<std::string> X12;
  std::optional<std::string> X13;
  std::optional<std::string> X14;
  std::optional<std::string> X2;
  std::optional<std::string> X3;
  std::optional<std::string> X4;
  std::optional<std::string> X5;
  std::optional<std::string> X6;
  std::optional<std::string> X7;
  std::optional<std::string> X8;
  std::optional<std::string> X9;
  bool operator==(const CountryExport&) const = default;
};

template <>
struct RecordMeta<CountryExport> {
  using R = CountryExport;
  using Base = NoBase;
  static constexpr std::string_view kName = "CountryExport";
  static constexpr std::string_view kNamespace = Xmlns::kCountryExport;
  // The numbered names sort as text: after `X1` come `X10` to `X14`, and only then `X2` to `X9`,
  // because '1' precedes '2' at the second character. Rearranging them by number would break the
  // byte order that the other tables keep.
  static constexpr auto kMembers = std::tuple{
      Flagged("Active", &R::Active, &R::ActiveSpecified),
      Flagged("CurrencyId", &R::CurrencyId, &R::CurrencyIdSpecified),
      Nillable("CurrencyName", &R::CurrencyName),
      Flagged("Id", &R::Id, &R::IdSpecified),
      Flagged("IsDefault", &R::IsDefault, &R::IsDefaultSpecified),
      Nillable("IsoCode", &R::IsoCode),
      Flagged("ItemsCount", &R::ItemsCount, &R::ItemsCountSpecified),
      Flagged("WebLanguageId", &R::WebLanguageId, &R::WebLanguageIdSpecified),
      Nillable("WebLanguageLang", &R::WebLanguageLang),
      Nillable("X1", &R::X1),
      Nillable("X10", &R::X10),
      Nillable("X11", &R::X11),
      Nillable("X12", &R::X12),
      Nillable("X13", &R::X13),
      Nillable("X14", &R::X14),
      Nillable("X2", &R::X2),
      Nillable("X3", &R::X3),
      Nillable("X4", &R::X4),
      Nillable("X5", &R::X5),
      Nillable("X6", &R::X6),
      Nillable("X7", &R::X7),
      Nillable("X8", &R::X8),
      Nillable("X9", &R::X9),
  };
};

}  // namespace BaseService::WebServices
