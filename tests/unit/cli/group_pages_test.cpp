// The group pages with titled sections, byte for byte: each sub-command in
// its declared section and rank, the group's own examples.
#include <gtest/gtest.h>

#include <string>

#include "build_info.h"
#include "cli/commands/root_command.h"
#include "cli/subcommand_help.h"
#include "support/text_compare.h"

namespace quarn::cli {
namespace {

// Renders the help page of eight command groups from the program's real command tree and compares
// each with a complete expected text. A table pairs a group's name with its page, and the test
// walks the table, appends the closing documentation line and checks the result. The tree is built
// once and shared by all the pages. Since whole pages are compared, a sub-command that is added,
// renamed, moved to another section or described differently in one of these groups needs the same
// change in the table.
struct Page {
  const char* group;
  // The raw string starts right after its opening parenthesis, so a page has no blank first line,
  // and the line break before the closing one belongs to the text: the documentation line is
  // joined straight onto it. Spaces count as well. Each section pads its names to its own longest
  // one plus two spaces: in the issue page "list" is followed by four spaces beside "status" and
  // "reopen", while "mine" is followed by seven beside "assignees". A longer name therefore shifts
  // every row of its section.
  const char* text;  // up to the documentation line, which names the build's domain
};

// clang-format off
const Page kPages[] = {
    {"issue", R"(管理 Issue

用法
  quarnctl issue <子命令> [选项]

常用命令
  list    列出仓库的 Issue
  status  显示与我相关的 Issue 状态概览
  create  创建 Issue
  view    查看 Issue 详情
  edit    编辑 Issue
  close   关闭 Issue
  reopen  重新打开 Issue

协作
  mine       列出与我相关的 Issue
  comment    添加、查看或编辑评论
  activity   查看 Issue 的 timeline 活动
  assignees  管理 Issue 处理人

工具
  exist       检查 Issue 是否存在
  download    下载 Issue 为 Markdown 文件
  properties  管理 Issue 自定义属性

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl issue list
  $ quarnctl issue list -s closed -l bug
  $ quarnctl issue create -t '修复登录异常'
  $ quarnctl issue view 42
  $ quarnctl issue close 1,2,3 -c '批量关闭'
  $ quarnctl issue edit 42 -t '新标题' --add-label enhancement

了解更多
  使用 `quarnctl issue <子命令> --help` 查看子命令参数。
)"},
    {"pr", R"(管理 Pull Request

用法
  quarnctl pr <子命令> [选项]

常用命令
  list    列出与我相关的 Pull Request
  status  显示与我相关的 PR 状态概览
  create  创建 Pull Request
  view    查看 Pull Request 详情
  edit    修改 PR 属性（标题 / 描述 / 评审人 / 处理人 / 标签）；兼容 `pr update` 别名
  merge   合并 Pull Request
  close   关闭 Pull Request（批量）

协作与审查
  comment          添加、查看或编辑评论
  review           提交 PR 评审 / 回复评审
  review-comments  列出 PR review 下的评论（行级 + 整体）
  checks           列出 PR 的 CI 状态检查

查看与操作
  reopen     重新打开 Pull Request（批量）
  commits    列出 PR 包含的 commits
  files      列出 PR 改动的文件
  checkout   切到 PR 的源分支（纯本地 git 操作）
  assignees  管理 PR 处理人
  labels     管理 PR 标签

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl pr list
  $ quarnctl pr create -b main -t '新功能' -B feature-branch
  $ quarnctl pr view 42
  $ quarnctl pr merge 42 --squash
  $ quarnctl pr checks 42
  $ quarnctl pr review 42 --approve

了解更多
  使用 `quarnctl pr <子命令> --help` 查看子命令参数。
)"},
    {"repo", R"(管理仓库

用法
  quarnctl repo <子命令> [选项]

常用命令
  list    列出仓库
  create  创建新仓库
  view    查看仓库详情
  edit    编辑仓库信息
  clone   克隆仓库到本地
  delete  删除仓库

分支与标签
  branch  管理分支
  tag     管理 Git Tag
  fork    查看 Fork 列表

管理
  stars         查看 Star 用户列表
  member        管理仓库成员
  settings      仓库设置管理
  file          读取仓库文件
  contributors  贡献者排行与趋势
  code-issue    查看源码扫描问题
  events        获取仓库动态
  security      查看安全概览
  set-default   设置 / 查看 / 清除当前 git 仓库的默认 QUARN 仓库
  pin           管理仓库墙（置顶仓库）
  rank          公仓排行榜
  search        搜索公开仓库（不限当前用户拥有）
  archive       归档仓库
  unarchive     解除仓库归档
  transfer      转移仓库
  asset         管理仓库资产
  gitignore     gitignore 模板（从 QUARN 镜像仓库拉取）
  license       开源许可证模板（从 QUARN 镜像仓库拉取）

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl repo list
  $ quarnctl repo create my-project --public
  $ quarnctl repo view
  $ quarnctl repo clone halm/quarnctl/quarnctl
  $ quarnctl repo edit --description '项目描述'
  $ quarnctl repo member list

了解更多
  使用 `quarnctl repo <子命令> --help` 查看子命令参数。
)"},
    {"build", R"(查看与触发构建

用法
  quarnctl build <子命令> [选项]

常用命令
  list    列出构建记录（alias：ls）
  start   触发构建
  status  查询构建状态（alias：view）
  stop    停止构建（alias：cancel）
  rerun   按 SN 重跑历史构建
  watch   Polling 构建状态直到终态

日志与运维
  stage         查看 Stage 详情
  download-log  下载 Runner 日志
  delete-log    删除构建日志
  crontab-sync  同步定时任务

AI 用量审计
  ai-audit     查看流水线 AI 用量汇总
  ai-requests  分页查看流水线 AI 请求
  ai-request   查看单条流水线 AI 请求详情

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl build list
  $ quarnctl build start -b main -e push
  $ quarnctl build status <SN>
  $ quarnctl build watch <SN>
  $ quarnctl build ai-audit <SN> <PIPELINE_ID>
  $ quarnctl build stop <SN>
  $ quarnctl build rerun <SN>

了解更多
  使用 `quarnctl build <子命令> --help` 查看子命令参数。
)"},
    {"release", R"(管理 Release

用法
  quarnctl release <子命令> [选项]

常用命令
  list      列出 Release
  create    创建 Release
  view      查看 Release 详情（支持 `-l/--latest` 代替 `latest` 子命令）
  edit      编辑 Release（alias：update）
  delete    删除 Release
  download  下载 Release 附件
  latest    查看最新 Release（alias：`view --latest`）

附件管理
  asset-upload  上传附件到 Release（alias：upload）
  asset-stats   统计 Release 附件大小
  asset-clean   清理 Release 附件
  asset-delete  删除单个附件（alias：delete-asset）

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl release list
  $ quarnctl release create -t v1.0.0 -n 'v1.0.0' -b '首个正式版'
  $ quarnctl release view v1.0.0
  $ quarnctl release download v1.0.0
  $ quarnctl release upload v1.0.0 dist/*.tar.gz

了解更多
  使用 `quarnctl release <子命令> --help` 查看子命令参数。
)"},
    {"group", R"(管理组织

用法
  quarnctl group <子命令> [选项]

常用命令
  list    列出我的组织
  show    查看组织详情（alias `view`）
  create  创建组织

组织管理
  update      更新组织信息
  delete      删除组织
  transfer    转移组织
  sub-groups  列出子组织
  settings    管理组织配置
  logo        更新组织 Logo（alias `update-logo`）

成员与资源
  quota         查看组织特权额度
  volume        查看组织资源用量
  member        管理组织成员
  collaborator  管理外部贡献者

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl group list
  $ quarnctl group show halm
  $ quarnctl group volume halm
  $ quarnctl group member list halm

了解更多
  使用 `quarnctl group <子命令> --help` 查看子命令参数。
)"},
    {"user", R"(管理用户档案

用法
  quarnctl user <子命令> [选项]

用户档案
  me      查看当前用户档案
  show    查看指定用户档案
  update  更新自己的档案（仅提供的字段会被更新）
  emails  列出自己的邮箱

社交关系
  followers      查看粉丝列表
  following      查看关注列表
  starred-repos  列出 Star 仓库

用户活动
  activities       查看活动汇总
  calendar         查看用户活跃日历
  activity-detail  查看仓库活动详情

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl user me
  $ quarnctl user show <USERNAME>
  $ quarnctl user calendar --year 2026
  $ quarnctl user followers <USERNAME>

了解更多
  使用 `quarnctl user <子命令> --help` 查看子命令参数。
)"},
    {"auth", R"(登录与认证管理

用法
  quarnctl auth <子命令> [选项]

可用命令
  login          登录 QUARN 平台
  status         查看当前认证状态
  logout         退出登录。默认退出当前 active 账号，-u 指定某个保存账号
  switch         切换当前域名的登录账号
  token          打印当前 active 账号的 token（脚本 / CI 刚需）
  refresh        用 `refresh_token` 刷新 OAuth `access_token`
  setup-git      配置 git credential helper 使用 quarnctl token让 git push/clone 免交互
  gitcredential  git credential helper protocol 实现（不该被用户直接调，由 git 自动调用）

继承选项
  --repo <REPO>      指定仓库路径
  --domain <DOMAIN>  指定 QUARN 域名
  --json             JSON 输出
  -h, --help         显示帮助

示例
  $ quarnctl auth login
  $ quarnctl auth status
  $ quarnctl auth switch
  $ quarnctl auth token
  $ quarnctl auth logout

了解更多
  使用 `quarnctl auth <子命令> --help` 查看子命令参数。
)"},
};
// clang-format on

TEST(GroupPages, SectionedGroupsByteForByte) {
  // The full tree, not a fixture, so the sections, ranks, descriptions and examples compared are
  // the ones the commands declare. It is const and built outside the loop: every page is rendered
  // from the same tree, whatever its place in the table.
  const Command root = build_root_command();
  for (const auto& p : kPages) {
    // The pages share most of their headings and the whole block of inherited options, so a
    // differing line alone may not tell which page it came from; the trace adds the group's name
    // to a failure.
    SCOPED_TRACE(p.group);
    // The last line is put together here because its host comes from the build's default domain,
    // and a page written out in full would match only one domain. The group's name is also the
    // last part of the path: for "issue" the line ends in "/commands/issue/". Two line breaks
    // follow, one to end the line and one for the blank line that closes the page. The two leading
    // spaces are the indent the page's other body lines have.
    const std::string expected = std::string(p.text) + "  文档：https://docs." +
                                 std::string(::quarn::build::default_domain) + "/commands/" + p.group + "/\n\n";
    // The same name picks the group in the tree and the path in the expected text, so a new table
    // row needs only the group's name as the tree spells it and its page without the documentation
    // line.
    EXPECT_TEXT_EQ(render_group_help(root, p.group), expected);
  }
}

}  // namespace
}  // namespace quarn::cli
