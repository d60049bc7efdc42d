// quarnctl user update
#include <optional>
#include <string>

#include "api/ops/users.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

// All fields are optional so that run can tell an option left out from one given as empty text.
struct UpdateArgs {
  std::optional<std::string> nickname;
  std::optional<std::string> bio;
  std::optional<std::string> company;
  std::optional<std::string> location;
  std::optional<std::string> address;
  std::optional<std::string> site;
  std::optional<std::string> name;
  std::optional<std::string> social_mp;
  std::optional<std::string> social_mp_qrcode;
  std::optional<std::string> readme_repo_path;
};

void run(Context& ctx, const UpdateArgs& a) {
  // Designated initializers must follow the declaration order of the body, not that of UpdateArgs,
  // so a new field has to go in at its proper place. readme_repo_id has no option and stays unset;
  // the README repository is named by path.
  api::UpdateUserInfoBody body{.address = a.address,
                               .bio = a.bio,
                               .company = a.company,
                               .location = a.location,
                               .name = a.name,
                               .nickname = a.nickname,
                               .readme_repo_id = std::nullopt,
                               .readme_repo_path = a.readme_repo_path,
                               .site = a.site,
                               .social_mp = a.social_mp,
                               .social_mp_qrcode = a.social_mp_qrcode};
  // Comparing with a default body detects that no option was given, without testing each field.
  // Passing --bio "" still counts as a change, since an optional holding an empty string differs
  // from nullopt.
  if (body == api::UpdateUserInfoBody{})
    throw Error("至少需要提供一个待更新字段（如 --nickname / --bio / --company 等）");
  api::update_user_info(ctx.client(), body);
  // Printed after the request, through err(), so standard output receives no text from this
  // command.
  ctx.err().print("✓ 用户档案已更新\n");
}

}  // namespace

// readme_repo_path uses the longer form of opt because its id differs from the option
// --readme-repo.
Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .section_("profile", 3)
      .about_("更新自己的档案（仅提供的字段会被更新）")
      .arg(&UpdateArgs::nickname, opt("nickname", "NAME", "昵称"))
      .arg(&UpdateArgs::bio, opt("bio", "TEXT", "个人简介"))
      .arg(&UpdateArgs::company, opt("company", "COMPANY", "公司"))
      .arg(&UpdateArgs::location, opt("location", "LOCATION", "所在地（城市）"))
      .arg(&UpdateArgs::address, opt("address", "ADDRESS", "详细地址"))
      .arg(&UpdateArgs::site, opt("site", "URL", "个人网站"))
      .arg(&UpdateArgs::name, opt("name", "NAME", "真实姓名"))
      .arg(&UpdateArgs::social_mp, opt("social-mp", "SOCIAL_MP", "社交媒体公众号"))
      .arg(&UpdateArgs::social_mp_qrcode, opt("social-mp-qrcode", "URL", "社交媒体公众号二维码（URL）"))
      .arg(&UpdateArgs::readme_repo_path,
           opt("readme_repo_path", "readme-repo", "PATH", "README 仓库路径（格式：`user/repo`）"));
}

}  // namespace quarn::cli::user
