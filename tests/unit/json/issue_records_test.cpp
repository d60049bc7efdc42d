// Issue attachment upload records: the request body and the grant.
#include <gtest/gtest.h>

#include <string>

#include "api/records/issues.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using json::encode_compact;
using record_testing::error_of;
using record_testing::out;

// Fills an upload request and writes it, then reads the grant that answers it in object and array
// form. The grant cases also cover refusals by type, by repeated member and by too many elements.
TEST(AttachmentUploadRecords, RequestBodyAndGrant) {
  AssetUploadUrlBody body;
  EXPECT_EQ(encode_compact(body), "{}");
  // Zero is a set value, so `size` appears in the body below, whereas before the assignment it was
  // left out.
  body.size = 0;
  body.name = "a \"b\".png";
  body.content_type = "image/png";
  // Members come out sorted by name whatever order they were assigned in, and the quotes in the
  // file name are escaped.
  EXPECT_EQ(encode_compact(body), R"({"content_type":"image/png","name":"a \"b\".png","size":0})");

  IssueAssetUploadURL g =
      decode<IssueAssetUploadURL>(R"({"upload_url":"https://u","asset_link":"/-/a/1","extra":[1],"path":null})");
  EXPECT_EQ(*g.upload_url, "https://u");
  EXPECT_EQ(*g.asset_link, "/-/a/1");
  EXPECT_FALSE(g.path.has_value());
  EXPECT_EQ(out<IssueAssetUploadURL>(R"(["l","d","n"])"), R"({"asset_link":"l","download_url":"d","name":"n"})");
  EXPECT_EQ(error_of<IssueAssetUploadURL>(R"("x")"),
            "invalid type: string \"x\", expected struct IssueAssetUploadURL at line 1 column 3");
  EXPECT_EQ(error_of<IssueAssetUploadURL>(R"({"name":"a","name":"b"})"), "duplicate field `name` at line 1 column 18");
  // Five members use up five elements, so the sixth, starting at column 22, is surplus.
  EXPECT_EQ(error_of<IssueAssetUploadURL>(R"(["l","d","n","p","u","x"])"), "trailing characters at line 1 column 22");
}

}  // namespace
}  // namespace quarn::api
