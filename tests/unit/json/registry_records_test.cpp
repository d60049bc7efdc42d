// Package registry records: one shape per package type, read from the
// platform's answers and written back for output.
#include <gtest/gtest.h>

#include <string>

#include "api/records/registry_packages.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Decodes JSON text into typed registry records and checks either the fields, the compact text
// written back, or the error message. Accepted bodies show what survives the trip: null fields
// vanish, empty arrays and objects stay, keys the record does not know are dropped, and object
// keys come out sorted. Refused bodies go through error_of, which returns "<no error>" when
// decoding succeeds, so a search for the expected wording fails in that case too. The tests share
// no state and can run in any order.
TEST(RegistryRecords, PackageListKeepsEveryTypeTextAsRead) {
  auto list = decode<std::vector<Package>>(
      R"([{"name":"a","package_type":"docker-model","labels":[],"count":-2},{"package_type":"dockermodel"}])");
  // Stops the test here on a wrong size, because the next lines index both elements.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(*list[0].package_type, PackageType::DockerModelHyphen);
  EXPECT_EQ(*list[1].package_type, PackageType::DockerModel);
  // The hyphenated spelling must come back unchanged and not merge with dockermodel. The empty
  // labels array and the negative count are also kept.
  EXPECT_EQ(out<Package>(R"({"package_type":"docker-model","labels":[],"count":-2})"),
            R"({"count":-2,"labels":[],"package_type":"docker-model"})");
  // Variant names are matched with case, so "Docker" is not docker. Column 24 is the closing quote
  // of the value.
  EXPECT_EQ(error_of<Package>(R"({"package_type":"Docker"})"),
            "unknown variant `Docker`, expected one of `all`, `docker`, `helm`, `docker-model`, `dockermodel`, "
            "`npm`, `maven`, `ohpm`, `pypi`, `composer`, `nuget`, `conan`, `cargo`, `generic` at line 1 column 24");
  EXPECT_EQ(error_of<Package>(R"({"count":"3"})"), "invalid type: string \"3\", expected i64 at line 1 column 12");
  // A repeated record field is refused as soon as its second key is read: column 18 is the end of
  // that key, before "b".
  EXPECT_EQ(error_of<Package>(R"({"name":"a","name":"b"})"), "duplicate field `name` at line 1 column 18");
}

TEST(RegistryRecords, ArrayFormFillsByPositionAndRefusesExtraElements) {
  // The second slot is null and so leaves no key in the output, while "bob" still lands in the
  // third slot, name.
  EXPECT_EQ(out<LastPusher>(R"([true,null,"bob"])"), R"({"is_frozen":true,"name":"bob"})");
  const char* six = R"([null,null,null,null,null,null])";
  EXPECT_NE(error_of<LastPusher>(six), "<no error>");
}

// One answer per package type of the tag list; each keeps its own shape.
TEST(RegistryRecords, TagListHoldsEachTypesTagShape) {
  // Declared fields and free-form maps treat repeats differently. Inside gguf and annotations the
  // last value wins, so b becomes "later" and k becomes "2", where a repeated record field would
  // be an error. The docker-model list and api_version are not members here and disappear.
  const char* body = R"({
    "docker":[{"name":"1.0","annotations":{"sn":"b1"},"images":[{"arch":"amd64","layers":[{"size":-1}],"size":9}],
               "last_pusher":{"name":"bob"},"type":"image"}],
    "dockermodel":[{"name":"m","config":{"size":"1 GB","gguf":{"b":[1,null],"a":{"x":1},"b":"later"}},
                    "descriptor":{},"size":3}],
    "docker-model":[{"name":"skipped"}],
    "helm":[{"name":"c","metadata":{"apiVersion":"v2","api_version":"skip","annotations":{"k":"1","k":"2"},
             "dependencies":[{"import-values":["s",{"o":1},null],"tags":["t"],"enabled":false}],"tags":"one"}}],
    "pypi":[{"name":"p","desc":"d","status":"ok"}],
    "package":"app"})";
  // Sorting applies at every level, including the free-form gguf object, but array order is kept.
  // The null inside import-values stays, since it is an array element and not an absent field.
  EXPECT_EQ(
      out<ArtifactoryDtoTag>(body),
      R"({"docker":[{"annotations":{"sn":"b1"},"images":[{"arch":"amd64","layers":[{"size":-1}],"size":9}],)"
      R"("last_pusher":{"name":"bob"},"name":"1.0","type":"image"}],)"
      R"("dockermodel":[{"config":{"gguf":{"a":{"x":1},"b":"later"},"size":"1 GB"},"descriptor":{},"name":"m","size":3}],)"
      R"("helm":[{"metadata":{"annotations":{"k":"2"},"apiVersion":"v2",)"
      R"("dependencies":[{"enabled":false,"import-values":["s",{"o":1},null],"tags":["t"]}],"tags":"one"},"name":"c"}],)"
      R"("package":"app","pypi":[{"desc":"d","name":"p","status":"ok"}]})");
  // The container itself takes no null, but an empty array or object.
  EXPECT_EQ(out<ArtifactoryDtoTag>("[]"), "{}");
  EXPECT_NE(error_of<ArtifactoryDtoTag>("null").find("expected struct ArtifactoryDtoTag"), std::string::npos);
  // Null stands for an absent field only; as an element of a record array it is refused.
  EXPECT_NE(error_of<ArtifactoryDtoTag>(R"({"docker":[null]})").find("expected struct ContainerTag"),
            std::string::npos);
  // The size inside config is text such as "1 GB", unlike the numeric size of the tag itself, so a
  // number fails here.
  EXPECT_NE(error_of<ArtifactoryDtoTag>(R"({"dockermodel":[{"config":{"size":1}}]})").find("expected a string"),
            std::string::npos);
  // Chart metadata takes tags as one string, while the tags of a dependency are an array.
  EXPECT_NE(error_of<ArtifactoryDtoTag>(R"({"helm":[{"metadata":{"tags":["x"]}}]})").find("expected a string"),
            std::string::npos);
  // Text left after the closing brace is an error even though the object was complete. The
  // streamed call prints the actual message if the check fails.
  EXPECT_NE(error_of<ArtifactoryDtoTag>(R"({"package":"a"} x)").find("trailing"), std::string::npos)
      << error_of<ArtifactoryDtoTag>(R"({"package":"a"} x)");
}

// The docker-model key is dropped here, and a null tags counts as absent while an empty one is
// written back.
TEST(RegistryRecords, PackageDetailUsesTheCommonShapeForConanAndPypi) {
  EXPECT_EQ(out<PackageDetail>(R"({"conan":{"tags":[{"name":"1"}],"tag_total":40},"helm":{"tags":[]},)"
                               R"("docker-model":{"slug":"x"},"docker":{"tags":null,"desc":"d"}})"),
            R"({"conan":{"tag_total":40,"tags":[{"name":"1"}]},"docker":{"desc":"d"},"helm":{"tags":[]}})");
  // The array form also works for a nested record: the four values fill address, desc, guarded and
  // last_pusher in that order, and the output is always the object form.
  EXPECT_EQ(out<PackageDetail>(R"({"docker":["addr","d",true,{"name":"bob"}]})"),
            R"({"docker":{"address":"addr","desc":"d","guarded":true,"last_pusher":{"name":"bob"}}})");
  EXPECT_NE(error_of<PackageDetail>(R"({"docker":"x"})").find("expected struct ContainerPackageDetail"),
            std::string::npos);
}

// The same metadata keys are fed to several types to show that each has its own shape:
// minimum_stability survives only under pypi, and conan_packages only under conan.
TEST(RegistryRecords, TagDetailPerPackageType) {
  // Image: one chosen image and the choices.
  EXPECT_EQ(
      out<TagDetail>(R"({"docker":{"tag":"1","image":{"os":"linux"},"options":[],"matches_requested_arch":true,)"
                     R"("annotations":{}}})"),
      R"({"docker":{"annotations":{},"image":{"os":"linux"},"matches_requested_arch":true,"options":[],"tag":"1"}})");
  // Model and chart.
  EXPECT_EQ(out<TagDetail>(R"({"dockermodel":{"config":{"format":"gguf"},"size":5},)"
                           R"("helm":{"is_deprecated":false,"metadata":{"maintainers":[{"name":"m"}]}}})"),
            R"({"dockermodel":{"config":{"format":"gguf"},"size":5},)"
            R"("helm":{"is_deprecated":false,"metadata":{"maintainers":[{"name":"m"}]}}})");
  // Conan: packages with settings maps; PyPI: its own metadata; the others the common one.
  EXPECT_EQ(
      out<TagDetail>(R"({"conan":{"metadata":{"conan_packages":[{"package_id":"p","options":{},)"
                     R"("requires":[]}],"minimum_stability":"skip"},"files":[{"name":"f","size":-1}]},)"
                     R"("pypi":{"metadata":{"minimum_stability":"stable","conan_packages":[{}]}},)"
                     R"("npm":{"metadata":{"author":"a","minimum_stability":"skip"},"dependencies":[{"name":"x"}]}})"),
      R"({"conan":{"files":[{"name":"f","size":-1}],"metadata":{"conan_packages":[{"options":{},)"
      R"("package_id":"p","requires":[]}]}},"npm":{"dependencies":[{"name":"x"}],"metadata":{"author":"a"}},)"
      R"("pypi":{"metadata":{"minimum_stability":"stable"}}})");
  // Option values must be strings; true is not turned into "true".
  EXPECT_NE(error_of<TagDetail>(R"({"conan":{"metadata":{"conan_packages":[{"options":{"a":true}}]}}})")
                .find("expected a string"),
            std::string::npos);
  EXPECT_NE(error_of<TagDetail>(R"({"npm":{"files":[null]}})").find("expected struct File"), std::string::npos);
  // The reverse holds as well: the text "true" is not accepted as a boolean.
  EXPECT_NE(error_of<TagDetail>(R"({"npm":{"guarded":"true"}})").find("expected a boolean"), std::string::npos);
  EXPECT_NE(error_of<TagDetail>(R"({"helm":{},"helm":{}})").find("duplicate field `helm`"), std::string::npos);
  // By position docker is the fourth member, so three nulls have to come before it.
  EXPECT_EQ(out<TagDetail>(R"([null,null,null,{"tag":"t"}])"), R"({"docker":{"tag":"t"}})");
}

// The pypi source is given as an array and written back as an object with digest and file_name. A
// digest directly under conan is dropped, and a null cargo leaves no key.
TEST(RegistryRecords, ProvenancePerPackageType) {
  EXPECT_EQ(out<Provenance>(R"({"docker":{"images":[],"sn":"b1"},"conan":{"digest":"skip","sources":[]},)"
                            R"("pypi":{"sources":[["d","f.whl"]]},"helm":{"git_commit":"c"},"cargo":null})"),
            R"({"conan":{"sources":[]},"docker":{"images":[],"sn":"b1"},"helm":{"git_commit":"c"},)"
            R"("pypi":{"sources":[{"digest":"d","file_name":"f.whl"}]}})");
  // A plain string fits none of these records, so the struct named in the error shows which shape
  // each key is bound to: helm and dockermodel have their own, cargo uses the common one.
  EXPECT_NE(error_of<Provenance>(R"({"helm":"x"})").find("expected struct HelmProvenance"), std::string::npos);
  EXPECT_NE(error_of<Provenance>(R"({"dockermodel":"x"})").find("expected struct DockerModelProvenance"),
            std::string::npos);
  EXPECT_NE(error_of<Provenance>(R"({"cargo":"x"})").find("expected struct CommonRegistryProvenance"),
            std::string::npos);
  EXPECT_NE(error_of<Provenance>(R"({"pypi":{"sources":[null]}})").find("expected struct PypiProvenanceSource"),
            std::string::npos);
  EXPECT_NE(error_of<Provenance>("null").find("expected struct Provenance"), std::string::npos);
}

}  // namespace
}  // namespace quarn::api
