#!/usr/bin/python3
"""Writes tests/base/fixtures/text_diff_golden.json: pairs of texts with the edit script that
Debian's python3-diff-match-patch gives for them, before and after its semantic clean-up.

Run once by hand (apt-get install python3-diff-match-patch); the tests read the committed file
and need no Python. Every input is built here, deterministically.
"""

import json
import os
import random

from diff_match_patch import diff_match_patch

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "base", "fixtures", "text_diff_golden.json")

PARAGRAPHS = [
    "　　夜色渐深，城南的茶馆里只剩下三两个客人。",
    "　　掌柜拨着算盘，抬头看了一眼门外的雨。",
    "　　“今晚怕是等不到了。”少年低声说道，把斗笠压得更低。",
    "　　老人没有答话，只将手中的茶盏轻轻放下。",
    "　　远处传来一阵马蹄声，由远及近，又渐渐远去。",
    "　　他想起三年前离开青石镇的那个清晨，母亲站在桥头，一直没有回身。",
    "　　雨停了，檐下的灯笼还在风里摇晃。",
    "　　她推门进来，衣角带着湿气，目光在屋里扫了一圈。",
]


def chapter(indices):
    return "\n".join(PARAGRAPHS[i] for i in indices)


def random_chinese(rng, n):
    alphabet = "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严"
    return "".join(rng.choice(alphabet) for _ in range(n))


def random_edit(rng, text, edits):
    chars = list(text)
    for _ in range(edits):
        kind = rng.choice(["ins", "del", "sub"])
        pos = rng.randrange(len(chars) + 1)
        if kind == "ins":
            chars[pos:pos] = list(random_chinese(rng, rng.randint(1, 6)))
        elif kind == "del" and chars:
            del chars[pos:pos + rng.randint(1, 6)]
        elif chars:
            end = min(len(chars), pos + rng.randint(1, 4))
            chars[pos:end] = list(random_chinese(rng, rng.randint(1, 4)))
    return "".join(chars)


def cases():
    yield "equal", "青简", "青简", False
    yield "both empty", "", "", False
    yield "from empty", "", "第一章 风起", False
    yield "to empty", "第一章 风起", "", False
    yield "pure insert", "他走了。", "他慢慢地走了。", False
    yield "pure delete", "他慢慢地走了。", "他走了。", False
    yield "append only", "雨停了。", "雨停了。\n天边露出一线光。", False
    yield "empty local title", "第三章 归来", "", False
    yield "mixed", "少年把斗笠压得更低。", "少年将斗笠压低了些。", False
    yield "english word boundary", "The cat came.", "The cat cat came.", False
    yield "english sentence", "The quick brown fox jumps over the lazy dog.", "That quick brown fox jumped over a lazy dog.", False
    yield "overlap forward", "abcxxx", "xxxdef", False
    yield "overlap reverse", "xxxabc", "defxxx", False
    yield "small equalities", "mouse", "sofas", False
    yield "line break boundary", "AAA\r\n\r\nBBB", "AAA\r\n\r\nBBB\r\nDDD\r\n\r\nBBB", False
    yield "blank line boundary", "第一段\n\n第二段", "第一段\n\n新的一段\n\n第二段", False
    yield "punctuation", "你好，世界！", "你好世界！！", False
    yield "emoji", "今天很开心😀。", "今天很难过😢。", False
    yield "emoji inserted", "晚安", "晚安🌙✨", False
    yield "paragraph replaced", chapter([0, 1, 2]), chapter([0, 3, 2]), False
    yield "paragraph moved", chapter([0, 1, 2, 3]), chapter([0, 2, 1, 3]), False
    yield "chapter edited", chapter(range(8)), chapter(range(8)).replace("茶馆", "酒肆").replace("三年前", "五年前的冬天"), False
    yield "line mode chapter", chapter(range(8)), chapter([0, 1, 4, 3, 2, 5, 6, 7]).replace("灯笼", "红灯笼"), True
    yield "line mode rewritten", chapter(range(8)), chapter([7, 6, 5, 4]) + "\n　　全新的一段文字，与前文毫无关系。", True
    rng = random.Random(20261214)
    for i in range(6):
        base = random_chinese(rng, rng.choice([40, 120, 400]))
        yield "random %d" % i, base, random_edit(rng, base, rng.randint(1, 8)), False
    for i in range(2):
        lines = [random_chinese(rng, rng.randint(10, 50)) for _ in range(30)]
        edited = list(lines)
        for _ in range(4):
            j = rng.randrange(len(edited))
            edited[j] = random_edit(rng, edited[j], 2)
        yield "random lines %d" % i, "\n".join(lines), "\n".join(edited), True


def encode(diffs):
    return [[op, text] for op, text in diffs]


def main():
    dmp = diff_match_patch()
    # The half-match speed-up runs only with a time limit, as in the program; the limit is far
    # beyond what these small inputs need, so the output does not depend on the machine.
    dmp.Diff_Timeout = 60
    table = []
    for name, a, b, line_mode in cases():
        raw = dmp.diff_main(a, b, line_mode)
        semantic = list(raw)
        dmp.diff_cleanupSemantic(semantic)
        table.append({"name": name, "from": a, "to": b, "lineMode": line_mode,
                      "diff": encode(raw), "semantic": encode(semantic)})
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        # One case a line, so a regenerated table reads well in a diff.
        f.write("[\n")
        f.write(",\n".join(json.dumps(case, ensure_ascii=False) for case in table))
        f.write("\n]\n")


if __name__ == "__main__":
    main()
