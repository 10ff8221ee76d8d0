/*
 * Tests the PCM frame checks, the dBFS level meter, and the JSON messages the speech service sends
 * and reads. `samples_le` builds raw audio bytes by hand, so the level tests also check that
 * samples are read as little-endian signed 16-bit. The message tests pin the exact serialized
 * shape of a result, the fields of a session event, and which control texts `parse_control`
 * accepts. They also show how `apply_control` overlays configured pacing fields onto an existing
 * `Pacing`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "speech/pcm.h"
#include "speech/speech_messages.h"

namespace qf::speech {
namespace {

std::vector<uint8_t> samples_le(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    // Casting to unsigned keeps the two's-complement bit pattern, so -32768 becomes the bytes
    // 0x00, 0x80.
    auto u = static_cast<uint16_t>(s);
    // The low byte goes first, so these are little-endian bytes.
    out.push_back(static_cast<uint8_t>(u & 0xff));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

TEST(PcmFrame, Problems) {
  // The cases accept 3200 and 32000 bytes and refuse 0, 3199 and 32002.
  EXPECT_FALSE(frame_problem(3200, 32000));
  EXPECT_FALSE(frame_problem(32000, 32000));
  EXPECT_TRUE(frame_problem(0, 32000));
  EXPECT_TRUE(frame_problem(3199, 32000));
  EXPECT_TRUE(frame_problem(32002, 32000));
  // 3200 bytes is 100 ms, which is 32 bytes per millisecond. `frame_ms(32)` is therefore 1.0.
  EXPECT_DOUBLE_EQ(frame_ms(3200), 100.0);
  EXPECT_DOUBLE_EQ(frame_ms(32), 1.0);
}

TEST(PcmLevel, ReadsLittleEndianSignedSamples) {
  // Full-scale square wave: 0 dBFS; its half: about -6 dBFS.
  auto full = samples_le({-32768, 32767, -32768, 32767});
  // RMS of alternating ±32768/32767 is about full scale, which gives a level near 0 dBFS.
  EXPECT_NEAR(level_dbfs(full.data(), full.size()), 0.0, 0.01);
  auto half = samples_le({16384, -16384, 16384, -16384});
  // Half of full scale is 20·log10(0.5), about -6.02 dBFS.
  EXPECT_NEAR(level_dbfs(half.data(), half.size()), -6.02, 0.01);
  // 0x0100 little-endian is 1 (very quiet), not 256: byte order matters.
  std::vector<uint8_t> one = {0x01, 0x00, 0x01, 0x00};
  EXPECT_NEAR(level_dbfs(one.data(), one.size()), 20 * std::log10(1.0 / 32768), 0.01);
  std::vector<uint8_t> zero(640, 0);
  // All-zero samples must give a very low level, not an error. This check only needs the result to
  // be below -200.
  EXPECT_LT(level_dbfs(zero.data(), zero.size()), -200);
}

TEST(SpeechMessages, ResultAndEventShapes) {
  auto partial = result_message("S", {RecognizerOutput::Kind::Partial, "the liver"});
  // The keys come out sorted. A partial result has an empty Action and both flags false.
  EXPECT_EQ(partial.dump(),
            R"({"Result":{"Action":"","Final":false,"IsCommand":false,"Transcript":"the liver"},)"
            R"("SessionCode":"S","Status":0,"Type":"None"})");
  auto command = result_message("S", {RecognizerOutput::Kind::Command, "stopmic"});
  // A command result counts as final, and its text goes into Action.
  EXPECT_EQ(command["Result"]["Final"], true);
  EXPECT_EQ(command["Result"]["IsCommand"], true);
  EXPECT_EQ(command["Result"]["Action"], "stopmic");
  // The event carries the name of the event constant as a string, and the given number as Status.
  auto event = session_event("S", INVALID_AUTH_CREDENTIALS, "invalid credentials", 401);
  EXPECT_EQ(event["Type"], "meta");
  EXPECT_EQ(event["Event"]["Type"], "INVALID_AUTH_CREDENTIALS");
  EXPECT_EQ(event["Status"], 401);
}

TEST(SpeechMessages, ControlParsing) {
  struct Case {
    const char* text;
    bool is_control;
    bool ok;
  };
  // is_control is true for any JSON object with a Control key. Only "configure" with valid fields
  // gives a message. A blank Script, a zero WordMs, a string IdleMs and an unknown control are
  // refused. Non-objects and objects without Control are not control messages at all.
  const Case cases[] = {
      {R"({"Control":"configure","Script":"no free fluid","IdleMs":500})", true, true},
      {R"({"Control":"configure"})", true, true},
      {R"({"Control":"configure","Script":"   "})", true, false},
      {R"({"Control":"configure","WordMs":0})", true, false},
      {R"({"Control":"configure","IdleMs":"500"})", true, false},
      {R"({"Control":"reset"})", true, false},
      {R"({"Script":"x"})", false, false},
      {"the liver is normal", false, false},
      {"[1,2]", false, false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_control(c.text);
    EXPECT_EQ(parsed.is_control, c.is_control) << c.text;
    EXPECT_EQ(parsed.message.has_value(), c.ok) << c.text << ": " << parsed.problem;
  }
  auto parsed = parse_control(R"({"Control":"configure","IdleMs":500,"FinalSilenceMs":200})");
  // The default `Pacing` supplies the values for fields the message leaves out.
  Pacing pacing = apply_control(Pacing{}, *parsed.message);
  EXPECT_EQ(pacing.idle_ms, 500);
  EXPECT_EQ(pacing.final_silence_ms, 200);
  EXPECT_EQ(pacing.word_ms, Pacing{}.word_ms) << "fields not given stay as they were";
}

}  // namespace
}  // namespace qf::speech
