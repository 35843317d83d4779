#!/usr/bin/env python3
# Writes content/audio/voices.json: each creature kind's call and hurt cry
# (one timbre a body family from content/models, pitched down as the body
# grows), footsteps in four size tiers and the bite that closes on air.
# Run from anywhere: python3 scripts/voices.py
import json, glob, math, os
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
fam = lambda f: f.split('/')[-1][:-5]
kinds = {}
for f in sorted(glob.glob(os.path.join(ROOT, 'content/models/*.json'))):
    d = json.load(open(f))
    for kind, v in (d.get('kinds') or {}).items(): kinds[kind] = (fam(f), v.get('scale', 1.0))
def env(a, d, s, r): return {"attack": a, "decay": d, "sustain": s, "release": r}
def r(x): return round(x, 1)
# Each family: a call (voice) and a yelp (hurt), pitched down as the body grows.
def voice(family, k, seed):
    if family == 'bird':
        return 0.45, [{"type": "tone", "wave": "triangle", "freq": r(1500*k), "freqEnd": r(2300*k), "length": 0.12, "envelope": env(0.005, 0.05, 0.6, 0.04)},
                      {"type": "tone", "wave": "triangle", "freq": r(2100*k), "freqEnd": r(1300*k), "start": 0.15, "length": 0.2, "envelope": env(0.005, 0.08, 0.5, 0.06)}]
    if family in ('beetle', 'crab', 'scorpion'):
        return 0.4, [{"type": "noise", "highpass": r(1800*k), "lowpass": r(6000*k), "seed": seed, "length": 0.05, "envelope": env(0.001, 0.02, 0.2, 0.02)},
                     {"type": "noise", "highpass": r(1500*k), "lowpass": r(5000*k), "seed": seed+1, "start": 0.09, "length": 0.05, "envelope": env(0.001, 0.02, 0.2, 0.02)},
                     {"type": "noise", "highpass": r(1200*k), "lowpass": r(4500*k), "seed": seed+2, "start": 0.18, "length": 0.08, "envelope": env(0.001, 0.03, 0.2, 0.03)},
                     {"type": "tone", "wave": "square", "freq": r(320*k), "freqEnd": r(220*k), "gain": 0.25, "lowpass": 1400, "length": 0.3, "envelope": env(0.005, 0.1, 0.3, 0.08)}]
    if family in ('boar', 'ox', 'mammoth', 'ram'):
        return 0.55, [{"type": "tone", "wave": "saw", "freq": r(170*k), "freqEnd": r(110*k), "lowpass": r(900*k), "length": 0.45, "envelope": env(0.02, 0.15, 0.6, 0.15)},
                      {"type": "noise", "color": "pink", "lowpass": r(700*k), "gain": 0.35, "seed": seed, "length": 0.35, "envelope": env(0.01, 0.1, 0.4, 0.1)}]
    if family in ('dragon', 'serpent'):
        return 0.5, [{"type": "noise", "highpass": r(2500*k), "lowpass": 7000, "gain": 0.6, "seed": seed, "length": 0.4, "envelope": env(0.03, 0.1, 0.6, 0.15)},
                     {"type": "tone", "wave": "saw", "freq": r(140*k), "freqEnd": r(90*k), "lowpass": r(700*k), "start": 0.1, "length": 0.45, "envelope": env(0.04, 0.1, 0.7, 0.15)}]
    if family == 'frog':
        return 0.5, [{"type": "melody", "wave": "square", "tempo": 480, "lowpass": r(1100*k), "duty": 0.3, "transpose": round(12*math.log2(k)),
                      "notes": ["A2:1", "-:0.5", "A2:1", "G2:1.5"], "envelope": env(0.005, 0.04, 0.6, 0.03)}]
    if family in ('wolf', 'tiger', 'qilin'):
        return 0.5, [{"type": "tone", "wave": "saw", "freq": r(260*k), "freqEnd": r(420*k), "lowpass": r(1400*k), "length": 0.25, "envelope": env(0.03, 0.05, 0.8, 0.05)},
                     {"type": "tone", "wave": "saw", "freq": r(420*k), "freqEnd": r(230*k), "lowpass": r(1200*k), "start": 0.25, "length": 0.35, "envelope": env(0.01, 0.1, 0.6, 0.15)}]
    if family == 'ape':
        return 0.5, [{"type": "melody", "wave": "triangle", "tempo": 360, "lowpass": r(2000*k), "transpose": round(12*math.log2(k)),
                      "notes": ["C4:1", "G4:1", "C4:1", "A4:2"], "envelope": env(0.01, 0.05, 0.7, 0.05)}]
    if family == 'slime':
        return 0.45, [{"type": "tone", "wave": "sine", "freq": r(300*k), "freqEnd": r(520*k), "length": 0.2, "envelope": env(0.02, 0.05, 0.8, 0.05)},
                      {"type": "tone", "wave": "sine", "freq": r(520*k), "freqEnd": r(180*k), "start": 0.2, "length": 0.3, "envelope": env(0.01, 0.1, 0.6, 0.1)}]
    # turtle, whale: a deep moan
    return 0.55, [{"type": "tone", "wave": "sine", "freq": r(110*k), "freqEnd": r(80*k), "length": 0.7, "envelope": env(0.1, 0.2, 0.7, 0.25)},
                  {"type": "tone", "wave": "triangle", "freq": r(220*k), "freqEnd": r(160*k), "gain": 0.3, "length": 0.6, "envelope": env(0.1, 0.2, 0.5, 0.2)}]
def hurt(family, k, seed):
    base = {'bird': 1800, 'beetle': 900, 'crab': 800, 'scorpion': 600, 'boar': 420, 'ox': 300, 'mammoth': 260, 'ram': 520,
            'dragon': 380, 'serpent': 700, 'frog': 500, 'wolf': 700, 'tiger': 520, 'qilin': 600, 'ape': 650, 'slime': 800,
            'turtle': 260, 'whale': 200}.get(family, 500)
    wave = {'bird': 'triangle', 'slime': 'sine', 'turtle': 'sine', 'whale': 'sine'}.get(family, 'saw')
    return 0.55, [{"type": "tone", "wave": wave, "freq": r(base*k), "freqEnd": r(base*k*0.55), "lowpass": r(min(9000, base*k*4)), "length": 0.22, "envelope": env(0.003, 0.08, 0.5, 0.06)},
                  {"type": "noise", "lowpass": r(min(9000, base*k*3)), "gain": 0.3, "seed": seed, "length": 0.08, "envelope": env(0.001, 0.03, 0.2, 0.03)}]
clips = {}
for i, (kind, (family, scale)) in enumerate(sorted(kinds.items())):
    k = round(1 / math.sqrt(max(0.5, scale)), 3)
    for what, fn in (("voice", voice), ("hurt", hurt)):
        vol, layers = fn(family, k, 101 + 7 * i)
        length = max(l.get("start", 0) + l.get("length", 0.3) for l in layers) + 0.15
        if any(l["type"] == "melody" for l in layers): length = 0.8
        clips[f"{what}_{kind}"] = {"about": f"a {family} of size {scale}: {'its call' if what == 'voice' else 'hurt'}",
                                   "length": round(length, 2), "volume": vol, "layers": layers}
out = {"clips": clips}
# Footsteps by body size: tier 0 a light patter ... tier 3 a heavy thud.
for t in range(4):
    for n in range(2):
        f = [160, 110, 75, 50][t] * (1 + 0.08 * n)
        clips[f"step_{t}_{n}"] = {"about": f"footstep, size tier {t}", "length": round(0.1 + 0.05 * t, 2), "volume": [0.35, 0.45, 0.6, 0.75][t],
            "layers": [{"type": "noise", "color": "pink", "lowpass": [1400, 900, 600, 380][t], "seed": 300 + 10 * t + n,
                        "envelope": env(0.002, 0.04 + 0.02 * t, 0.1, 0.03)},
                       {"type": "tone", "wave": "sine", "freq": r(f), "freqEnd": r(f * 0.6), "gain": [0.3, 0.5, 0.8, 1.0][t],
                        "envelope": env(0.002, 0.05 + 0.03 * t, 0, 0.02 + 0.02 * t)}]}
clips["bite_miss"] = {"about": "the beast's jaws closing on air: a quick swish and a click", "length": 0.25, "volume": 0.6,
    "layers": [{"type": "noise", "highpass": 1200, "lowpass": 5000, "seed": 401, "length": 0.14, "envelope": env(0.03, 0.06, 0.3, 0.05)},
               {"type": "tone", "wave": "triangle", "freq": 900, "freqEnd": 600, "gain": 0.4, "start": 0.12, "length": 0.05, "envelope": env(0.001, 0.02, 0, 0.02)}]}
json.dump(out, open(os.path.join(ROOT, 'content/audio/voices.json'), 'w'), ensure_ascii=False, indent=1)
