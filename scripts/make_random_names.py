#!/usr/bin/env python3
"""Builds assets/other/random_name.csv, the rows of the random-name database.

Every row is "type,location,category,condition,content" under the codes the name generator asks
for (person names by country and gender, places, factions, techniques, gear, pills, animals and
plants). The lists below are written by hand for this program: the traditional list of Chinese
surnames, which is public domain, and our own characters, syllables, place-name parts and terms,
combined into names. No randomness: running it again gives the same bytes.

The loader refills the table at every start while it holds 30,000 rows or fewer, so the file must
stay above that; the script refuses to write a smaller one.

Usage: scripts/make_random_names.py [output.csv]
"""
import os
import sys

MIN_ROWS = 30001


def chars(text):
    return [c for c in text if not c.isspace()]


def words(text):
    return text.split()


def product(first, second, keep=lambda i, j: True):
    """Every a+b in order, skipping pairs that repeat a character at the seam."""
    out = []
    for i, a in enumerate(first):
        for j, b in enumerate(second):
            if a[-1] == b[0] or not keep(i, j):
                continue
            out.append(a + b)
    return out


# --- Person names -------------------------------------------------------------------------------

# The traditional list of family names, single ones first, then the compound ones.
CN_SURNAMES = chars("""
赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜戚谢邹喻柏水窦章云苏潘葛奚范彭郎
鲁韦昌马苗凤花方俞任袁柳酆鲍史唐费廉岑薛雷贺倪汤滕殷罗毕郝邬安常乐于时傅皮卞齐康伍余元卜顾孟平
黄和穆萧尹姚邵湛汪祁毛禹狄米贝明臧计伏成戴谈宋茅庞熊纪舒屈项祝董梁杜阮蓝闵席季麻强贾路娄危江童
颜郭梅盛林刁钟徐邱骆高夏蔡田樊胡凌霍虞万支柯昝管卢莫经房裘缪干解应宗丁宣贲邓郁单杭洪包诸左石崔
吉钮龚程嵇邢滑裴陆荣翁荀羊於惠甄曲家封芮羿储靳汲邴糜松井段富巫乌焦巴弓牧隗山谷车侯宓蓬全郗班仰
秋仲伊宫宁仇栾暴甘钭厉戎祖武符刘景詹束龙叶幸司韶郜黎蓟薄印宿白怀蒲邰从鄂索咸籍赖卓蔺屠蒙池乔阴
胥能苍双闻莘党翟谭贡劳逄姬申扶堵冉宰郦雍郤璩桑桂濮牛寿通边扈燕冀郏浦尚农温别庄晏柴瞿阎充慕连茹
习宦艾鱼容向古易慎戈廖庾终暨居衡步都耿满弘匡国文寇广禄阙东欧殳沃利蔚越夔隆师巩厍聂晁勾敖融冷訾
辛阚那简饶空曾毋沙乜养鞠须丰巢关蒯相查后荆红游竺权逯盖益桓公
""") + words("""
万俟 司马 上官 欧阳 夏侯 诸葛 闻人 东方 赫连 皇甫 尉迟 公羊 澹台 公冶 宗政 濮阳 淳于 单于 太叔 申屠
公孙 仲孙 轩辕 令狐 钟离 宇文 长孙 慕容 鲜于 闾丘 司徒 司空 亓官 司寇 子车 颛孙 端木 巫马 公西 漆雕
乐正 壤驷 公良 拓跋 夹谷 宰父 谷梁 段干 百里 东郭 南门 呼延 归海 羊舌 微生 梁丘 左丘 东门 西门 南宫
第五 独孤 上门 钟吾 太史 公门 乌孙 尉缭 西乡
""")

JP_SURNAMES = words("""
佐藤 铃木 高桥 田中 伊藤 渡边 山本 中村 小林 加藤 吉田 山田 佐佐木 山口 松本 井上 木村 斋藤 清水
山崎 池田 桥本 阿部 石川 山下 中岛 石井 小川 前田 冈田 长谷川 藤田 后藤 近藤 村上 远藤 青木 坂本
福田 太田 西村 藤井 金子 冈本 藤原 中野 三浦 原田 中川 松田 竹内 小野 田村 中山 和田 石田 森田 上田
柴田 酒井 工藤 横山 宫崎 宫本 内田 高木 安藤 岛田 谷口 大野 高田 丸山 今井 河野 藤本 村田 武田 上野
杉山 增田 小山 大塚 平野 菅原 久保 松井 千叶 岩崎 樱井 木下 野口 松尾 菊地 野村 新井 渡部 北村 绫小路
""") + product(
    chars("山田中小大高松井木村石川森林藤吉宫岩西东北南上下前长早浅竹梅樱菊杉桥池原野冈坂谷岛泽堀星青"
          "白黑金铃柳荻久永今古新近远福和平安秋春夏冬"),
    chars("田本村川井口野原山木藤岛崎泽谷冈坂部内桥濑见尾仓户宫森城"),
    keep=lambda i, j: (i * 7 + j * 3) % 4 == 0)

WEST_SURNAMES = words("""
史密斯 约翰逊 威廉姆斯 布朗 琼斯 米勒 戴维斯 加西亚 罗德里格斯 威尔逊 马丁内斯 安德森 泰勒 托马斯
埃尔南德斯 摩尔 马丁 杰克逊 汤普森 怀特 洛佩斯 冈萨雷斯 哈里斯 克拉克 刘易斯 罗宾逊 沃克 佩雷斯 霍尔
艾伦 桑切斯 赖特 斯科特 格林 贝克 亚当斯 纳尔逊 希尔 拉米雷斯 坎贝尔 米切尔 罗伯茨 卡特 菲利普斯
埃文斯 特纳 托雷斯 帕克 柯林斯 爱德华兹 斯图尔特 弗洛雷斯 莫里斯 墨菲 里维拉 库克 罗杰斯 摩根 彼得森
库珀 里德 贝利 贝尔 戈麦斯 凯利 霍华德 沃德 考克斯 迪亚斯 理查森 伍德 沃森 布鲁克斯 本内特 格雷 詹姆斯
雷耶斯 克鲁斯 休斯 普莱斯 迈尔斯 福斯特 桑德斯 罗斯 莫拉莱斯 鲍威尔 沙利文 拉塞尔 奥尔蒂斯 詹金斯
古铁雷斯 佩里 巴特勒 巴恩斯 费舍尔 亨德森 科尔曼 西蒙斯 帕特森 乔丹 雷诺兹 汉密尔顿 格雷厄姆 华莱士
布莱克 韦斯特 科尔 海斯 钱伯斯 吉布森 麦克唐纳 奥康纳 施密特 施耐德 穆勒 韦伯 瓦格纳 贝克尔 霍夫曼
杜邦 勒布朗 莫罗 贝尔纳 佩蒂特 卢梭 伏尔泰 罗西 费拉里 埃斯波西托 布鲁诺 伊万诺夫 彼得罗夫 斯米尔诺夫
""") + product(
    words("阿 贝 卡 达 埃 费 格 哈 伊 杰 克 拉 马 纳 奥 帕 罗 萨 塔 维 温 布 德 弗 霍 莱 蒙 斯 沃 兰"),
    words("尔顿 德森 斯特 曼 伯格 菲尔德 沃斯 布鲁克 斯通 伍德 利 森 纳 勒 里斯 诺 维奇 斯基 莫尔 汉姆"))

CN_MALE_CHARS = chars("""
伟刚勇毅俊峰强军平保东文辉力明永健世广志义兴良海山仁波宁贵福生龙元全国胜学祥才发武新利清飞彬富
顺信子杰涛昌成康星光天达安岩中茂进林有坚和彪博诚先敬震振壮会思群豪心邦承乐绍功松善厚庆磊民友裕
河哲江超浩亮政谦亨奇固之翰朗伯宏言若鸣朋斌梁栋维启克伦翔旭鹏泽晨辰士以建家致树炎德行时泰盛雄琛
钧冠策腾楠榕风航弘远峻恒鸿烨骁骏逸轩铭卓岳尧舜瀚
""")

CN_FEMALE_CHARS = chars("""
秀娟英华慧巧美娜静淑惠珠翠雅芝玉萍红娥玲芬芳燕彩春菊兰凤洁梅琳素云莲真环雪荣爱妹霞香月莺媛艳瑞
凡佳嘉琼勤珍贞莉桂娣叶璧璐娅琦晶妍茜秋珊莎锦黛青倩婷姣婉娴瑾颖露瑶怡婵雁蓓仪荷丹蓉眉君琴蕊薇菁
梦岚苑婕馨瑗琰韵融园艺咏卿聪澜纯毓悦昭冰爽琬茗羽希宁欣飘育滢馥筠柔竹霭凝晓欢霄枫芸菲寒伊亚宜可
舒影荔思丽若诗语清安
""")


def cn_given_names(pool):
    # All single names, then a spread-out two-fifths of the two-character ones: enough variety
    # without every odd pairing.
    return list(pool) + product(pool, pool, keep=lambda i, j: (i * 31 + j * 17) % 5 in (0, 2))


JP_MALE = product(
    chars("健翔大拓和直浩秀正诚信隆光雄一龙悠优阳春英幸义胜达辉俊良智贤真晴刚武裕哲修康"),
    words("太 郎 一郎 太郎 介 之介 树 人 也 斗 平 司 彦 男 吾 藏 辅 马 志 史"))
JP_FEMALE = product(
    chars("美惠爱优由结彩明千真奈香绫沙纱早菜春夏秋冬雪花樱桃莉里理亚友知麻晴遥凉静瞳舞葵琴"),
    chars("子美奈香惠代江乃衣绪穗叶花里菜希音华"))

WEST_MALE = words("""
约翰 威廉 詹姆斯 乔治 查尔斯 托马斯 亨利 爱德华 理查德 罗伯特 弗兰克 约瑟夫 彼得 保罗 马克 大卫
迈克尔 丹尼尔 安德鲁 史蒂文 菲利普 路易斯 阿瑟 哈里 杰克 本杰明 塞缪尔 亚历山大 克里斯托弗 尼古拉斯
马修 安东尼 西蒙 马丁 维克多 雨果 奥斯卡 利奥 卢卡斯 埃里克 卡尔 弗雷德 艾伦 布莱恩 凯文 杰森 瑞恩
肖恩 伊桑 诺亚 亚当 伊恩 埃德蒙 劳伦斯 雷蒙德 唐纳德 沃尔特 哈罗德 阿尔伯特 奥利弗 西奥 朱利安 费利克斯
""") + product(
    words("阿 埃 奥 巴 本 卡 达 德 费 加 哈 杰 肯 莱 马 尼 帕 雷 罗 塞 特 维 沃 科"),
    words("尔 德 克 恩 斯 顿 特 里克 伦 蒙德 伯特 纳德 文 森"))
WEST_FEMALE = words("""
玛丽 伊丽莎白 安娜 艾玛 奥利维亚 索菲亚 夏洛特 艾米丽 露西 格蕾丝 克洛伊 莉莉 汉娜 艾丽斯 凯瑟琳 简
玛格丽特 海伦 朱莉娅 劳拉 萨拉 丽贝卡 维多利亚 伊莎贝拉 阿米莉亚 佩内洛普 克莱尔 黛安娜 薇薇安 罗莎琳
""") + product(
    words("阿 艾 贝 卡 黛 伊 菲 格 海 杰 凯 莉 玛 娜 奥 佩 罗 萨 特 维 薇 克"),
    words("娜 莉 丽 拉 琳 莎 妮 塔 丝 蒂 安娜 贝拉 瑞拉 黛拉 茜"))

# --- Places -------------------------------------------------------------------------------------

EAST_PLACE_HEADS = words("""
青石 落霞 白云 苍梧 临江 望月 长风 栖霞 碧水 寒烟 卧龙 飞凤 金陵 东篱 南屏 北岭 西岭 紫竹 红枫 黄沙
翠微 雁回 清河 平阳 安远 永宁 天水 云梦 明月 听涛 铁马 孤鸿 凌霄 幽兰 玉泉 灵溪 赤霞 青松 烟雨 梧桐
落雁 断云 镜湖 柳溪 桃源 杏花 松涛 石门 龙门 虎跳 鹤鸣 凤栖 朝阳 夕照 积雪 流沙 黑水 白马 苍山 碧落
""")
EAST_PLACE_TAILS = words("山 岭 峰 谷 城 镇 村 关 渡 江 湖 河 溪 州 郡 县 寨 坡 林 岛 原 洲 崖 峡 亭 楼 庄 驿 坪 湾")

WEST_PLACE_HEADS = words("""
阿尔 贝伦 卡斯 德拉 埃尔 法恩 格林 海德 伊斯 杰拉 凯恩 洛克 米尔 诺斯 奥丁 珀斯 奎恩 罗斯 塞拉 泰恩
乌尔 维斯 温德 亚顿 泽尔 布莱 克莱 弗洛 斯托 特雷 艾文 巴伦 科林 达恩 费尔 加隆 赫尔 莫拉 纳维 奥伦
""")
WEST_PLACE_MIDS = words("文 德 托 利 斯 兰 维 莫")
WEST_PLACE_TAILS = words("堡 城 港 镇 村 谷 山 河 湾 森林 王国 公国 平原 高地 要塞 沼泽 荒原 峡谷 海峡 群岛")

# --- Factions -----------------------------------------------------------------------------------

FACTION_HEADS = product(
    chars("天玄紫青赤金银铁血星月日云风雷火冰霜龙凤虎鹤剑刀神灵幽太无万九七五百千苍碧翠白黑"),
    chars("霄云冥阳剑刀星月海山河虚极元灵龙火雷风影"))
FACTION_TAILS = words("""
门 宗 派 阁 殿 宫 帮 会 教 盟 堂 府 山庄 世家 剑派 书院 谷 岛 楼 寺 观 庵 镖局 商会 圣地 神殿 天宫 魔宗
剑宗 道宗 寨 堡 城 水榭 别院 神教 圣殿 武馆
""")

# --- Techniques ---------------------------------------------------------------------------------

WUXIA = product(words("""
追风 断水 流云 裂石 惊鸿 回风 落雁 穿云 破岳 伏虎 擒龙 疾影 飞花 碎玉 寒江 孤雁 翻江 摘星 奔雷 游龙
醉仙 逍遥 铁掌 金刚 罗汉 燕子 梅花 柳叶 松风 落叶 秋水 残阳 夜雨 霹雳 无影 七星 八卦 五行 太乙 玄天
"""), words("剑法 刀法 枪法 棍法 掌 拳 指 腿 爪 手 身法 步 心法 神功 剑诀 刀诀 鞭法 暗器"))

XIUXIAN = product(words("""
太虚 紫府 玄元 清微 九霄 青冥 混元 太清 上清 玉清 星河 灵犀 归墟 蓬莱 瀛洲 长生 不灭 大衍 周天 两仪
三才 四象 五行 六合 七曜 八荒 九转 先天 后天 元婴 金丹 紫霞 碧落 琉璃 无量 天衍 玄黄 洞虚 化神 问心
"""), words("真经 宝典 心诀 剑诀 道经 功 诀 法 真解 秘录 炼气术 遁术 剑阵 符箓 雷法 丹经 神通 玄功"))

XUANHUAN = product(words("""
星辰 吞天 噬魂 焚天 破灭 龙神 万古 不朽 混沌 鸿蒙 荒古 轮回 虚空 时空 雷帝 炎帝 冰皇 血神 魔神 战神
天帝 圣灵 幽冥 神魔 至尊 太初 永恒 苍龙 白虎 朱雀 玄武 麒麟 金乌 不死 天罡 地煞 诸天 万象 逆天 寂灭
"""), words("诀 神诀 战技 秘术 神通 体 经 拳 印 领域 斗技 魂技 真身 瞳术 血脉 天功 战典 禁术"))

# --- Gear ---------------------------------------------------------------------------------------

APPAREL_HEADS = words("""
天蚕 流云 玄铁 金缕 霓裳 青鸾 赤炎 寒冰 紫金 白玉 墨玉 乌金 银丝 雪蚕 火云 星辰 月华 龙鳞 凤羽 麒麟
玄龟 灵狐 碧水 翠羽 琉璃 七彩 九天 太虚 幻影 无垢 清风 落霞 冰魄 雷纹 暗影 圣光 荆棘 青铜 精钢 秘银
""") + product(chars("赤橙黄青蓝紫白墨金银"), chars("蚕丝鳞羽玉铁云霞焰霜"))
APPAREL_TAILS = words("""
甲 铠 衣 袍 衫 裙 靴 履 冠 盔 带 戒 镯 佩 坠 项链 披风 斗篷 护腕 手套 腰带 发簪 面具 宝甲 战甲 法袍
羽衣 头冠
""")

WEAPON_HEADS = words("""
青锋 赤霄 寒光 破军 斩月 裂天 追魂 夺命 龙吟 虎啸 惊雷 断岳 霜华 流星 残月 碧血 紫电 青虹 玄铁 乌金
焚天 镇魔 诛邪 屠龙 落日 沧浪 秋水 白虹 墨影 雪饮 天问 无锋 破阵 开山 定海 伏魔 射日 凌风 幽火 星陨
""") + product(chars("赤青紫玄白墨金银血霜"), chars("锋光电虹影芒焰魄魂刃"))
WEAPON_TAILS = words("剑 刀 枪 戟 弓 弩 锤 斧 鞭 棍 扇 笛 琴 伞 针 匕 钩 环 轮 印 镜 铃 尺 剑匣 长枪 重剑 短刃 飞刀")

# --- Miscellany ---------------------------------------------------------------------------------

PILL_HEADS = words("""
九转 还魂 回春 培元 筑基 凝神 洗髓 破障 聚气 续命 清心 定神 驻颜 化毒 解厄 补天 通玄 紫金 玉露 百草
灵犀 碧玉 赤阳 玄阴 归元 养魂 天元 太乙 龙血 凤髓 固本 易筋 明目 辟谷 生肌 止血 安魂 凝元 化灵 渡劫
""")
PILLS = product(PILL_HEADS, words("丹 丸 散 膏 液 露 灵丹 宝丹")) + product(
    words("上品 极品 玄级 地级 天级"), [h + "丹" for h in PILL_HEADS])

ANIMALS = product(words("""
赤焰 寒冰 雷霆 幽冥 金翅 银月 碧眼 紫电 黑风 白骨 吞天 裂地 九尾 双头 三目 六翼 独角 铁背 火云 青鳞
血纹 暗影 风行 啸月 踏雪 穿山 噬金 玄甲
"""), chars("虎狼狮豹熊猿鹰雕鹤蟒蛟龙凤龟蝎蛛鹿马牛狐鼠蝠鱼鲸鹏麟犀貂"))

PLANTS = product(words("""
九叶 七星 千年 万年 紫纹 血色 冰心 火焰 月光 星辰 幽兰 还魂 龙涎 凤尾 雪莲 金线 碧玉 赤阳 玄阴 天心
断肠 忘忧 醉仙 迷魂 长生 通灵 灵犀 青冥 紫云 寒霜
"""), words("草 花 果 藤 芝 莲 参 树 叶 根 菇 兰 竹 木 菊"))

# --- Codes --------------------------------------------------------------------------------------

# (type, location, category, condition, entries)
TABLE = [
    ("1", "1", "1", "", CN_SURNAMES),
    ("1", "1", "2", "", JP_SURNAMES),
    ("1", "1", "3", "", WEST_SURNAMES),
    ("1", "2", "1", "1", cn_given_names(CN_MALE_CHARS)),
    ("1", "2", "1", "2", cn_given_names(CN_FEMALE_CHARS)),
    ("1", "2", "2", "1", JP_MALE),
    ("1", "2", "2", "2", JP_FEMALE),
    ("1", "2", "3", "1", WEST_MALE),
    ("1", "2", "3", "2", WEST_FEMALE),
    ("11", "", "", "", product(EAST_PLACE_HEADS, EAST_PLACE_TAILS)),
    ("12", "", "", "", product(WEST_PLACE_HEADS, WEST_PLACE_TAILS)
     + product(product(WEST_PLACE_HEADS, WEST_PLACE_MIDS, keep=lambda i, j: (i + j) % 3 == 0),
               WEST_PLACE_TAILS, keep=lambda i, j: j % 2 == 0)),
    ("10", "1", "", "", FACTION_HEADS),
    ("10", "2", "", "", FACTION_TAILS),
    ("2", "", "", "", WUXIA),
    ("3", "", "", "", XIUXIAN),
    ("4", "", "", "", XUANHUAN),
    ("5", "1", "", "", APPAREL_HEADS),
    ("5", "2", "", "", APPAREL_TAILS),
    ("6", "1", "", "", WEAPON_HEADS),
    ("6", "2", "", "", WEAPON_TAILS),
    ("7", "", "", "", PILLS),
    ("8", "", "", "", ANIMALS),
    ("9", "", "", "", PLANTS),
]


def build_rows():
    rows = []
    for code_type, location, category, condition, entries in TABLE:
        seen = set()
        for entry in entries:
            assert entry and "," not in entry and "\n" not in entry, entry
            if entry in seen:
                continue
            seen.add(entry)
            rows.append((code_type, location, category, condition, entry))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "other",
                                                             "random_name.csv")
    rows = build_rows()
    if len(rows) < MIN_ROWS:
        sys.exit(f"only {len(rows)} rows; the loader needs more than {MIN_ROWS - 1}")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("type,location,category,condition,content\n")
        for row in rows:
            f.write(",".join(row) + "\n")
    print(f"{len(rows)} rows -> {out}")


if __name__ == "__main__":
    main()
