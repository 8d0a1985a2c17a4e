import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  buildSpeechRequest, insertAudioTag, readTTSSettings, speechDownloadName, speechErrorMessage,
  speechInputProblem, speechUrl,
} from '../../ui/voice/speech-request.js';

describe('speech settings from the controls', () => {
  test('default sliders give 0.5 and 0.75 with style 0 and speaker boost on', () => {
    assert.deepEqual(readTTSSettings({ model: 'eleven_v3', stability: '50', similarity: '75' }), {
      model: 'eleven_v3', stability: 0.5, similarity: 0.75, style: 0, speakerBoost: true,
    });
  });

  test('the sliders at their ends give 0 and 1', () => {
    const settings = readTTSSettings({ model: 'eleven_v3', stability: '0', similarity: '100' });
    assert.equal(settings.stability, 0);
    assert.equal(settings.similarity, 1);
  });

  test('missing or unreadable controls fall back to the defaults', () => {
    const cases = [
      [{}, { model: 'eleven_multilingual_v2', stability: 0.5, similarity: 0.75 }],
      [{ model: '', stability: '', similarity: 'x' }, { model: 'eleven_multilingual_v2', stability: 0.5, similarity: 0.75 }],
      [{ model: 'eleven_turbo_v2_5', stability: '37', similarity: '1' }, { model: 'eleven_turbo_v2_5', stability: 0.37, similarity: 0.01 }],
    ];
    for (const [controls, expected] of cases) {
      const { model, stability, similarity } = readTTSSettings(controls);
      assert.deepEqual({ model, stability, similarity }, expected, JSON.stringify(controls));
    }
  });
});

describe('the checks before a request', () => {
  test('stop at the first missing piece, in the order key, voice ID, text', () => {
    const cases = [
      [{ apiKey: '', voiceId: '', text: '' }, { key: 'noApiKey', showSettingsLink: true }],
      [{ apiKey: null, voiceId: 'v', text: 'hi' }, { key: 'noApiKey', showSettingsLink: true }],
      [{ apiKey: 'k', voiceId: '', text: 'hi' }, { key: 'noVoiceId', showSettingsLink: false }],
      [{ apiKey: 'k', voiceId: 'v', text: '' }, { key: 'noText', showSettingsLink: false }],
      [{ apiKey: 'k', voiceId: 'v', text: 'hi' }, null],
    ];
    for (const [input, expected] of cases) {
      assert.deepEqual(speechInputProblem(input), expected, JSON.stringify(input));
    }
  });
});

describe('the text-to-speech request', () => {
  const settings = readTTSSettings({ model: 'eleven_v3', stability: '0', similarity: '100' });

  test('is a POST with the key, the audio type and a JSON body in a fixed key order', () => {
    const { url, init } = buildSpeechRequest({
      apiHost: 'https://api.example.test', apiKey: 'sk_secret', voiceId: 'voice1', text: 'Hello there', settings,
    });
    assert.equal(url, 'https://api.example.test/v1/text-to-speech/voice1');
    assert.equal(init.method, 'POST');
    assert.deepEqual(init.headers, { Accept: 'audio/mpeg', 'Content-Type': 'application/json', 'xi-api-key': 'sk_secret' });
    assert.equal(
      init.body,
      '{"text":"Hello there","model_id":"eleven_v3","voice_settings":{"stability":0,"similarity_boost":1,"style":0,"use_speaker_boost":true}}',
    );
  });

  test('the voice ID is one encoded path segment and the host may end in a slash', () => {
    const cases = [
      ['http://127.0.0.1:9000', 'a/b?c#d', 'http://127.0.0.1:9000/v1/text-to-speech/a%2Fb%3Fc%23d'],
      ['http://127.0.0.1:9000/', 'ID with space', 'http://127.0.0.1:9000/v1/text-to-speech/ID%20with%20space'],
      ['https://api.example.test//', 'ünï', 'https://api.example.test/v1/text-to-speech/%C3%BCn%C3%AF'],
    ];
    for (const [host, voiceId, expected] of cases) {
      assert.equal(speechUrl(host, voiceId), expected);
    }
  });
});

describe('the message for a failed answer', () => {
  test('is the service message when the body carries detail.message, else the status', () => {
    const cases = [
      [401, '{"detail":{"status":"invalid_api_key","message":"Invalid API key"}}', 'Invalid API key'],
      [500, 'Internal Server Error', 'API Error: 500'],
      [422, '{"detail":"plain text detail"}', 'API Error: 422'],
      [400, '{"detail":{"message":""}}', 'API Error: 400'],
      [400, '{"detail":{"message":42}}', 'API Error: 400'],
      [400, '{"detail":null}', 'API Error: 400'],
      [404, 'null', 'API Error: 404'],
      [429, '', 'API Error: 429'],
      [403, '["detail"]', 'API Error: 403'],
    ];
    for (const [status, body, message] of cases) {
      assert.equal(speechErrorMessage(status, body), message, body);
    }
  });
});

test('the download is named after the character and the UTC date, or "voice" without one', () => {
  assert.equal(speechDownloadName('Vicki', '2025-01-31'), 'Vicki-2025-01-31.mp3');
  assert.equal(speechDownloadName(undefined, '2025-01-31'), 'voice-2025-01-31.mp3');
  assert.equal(speechDownloadName('', '2025-01-31'), 'voice-2025-01-31.mp3');
});

describe('audio tags', () => {
  test('replace the selected word and put the cursor after the added space', () => {
    const value = 'I am so happy today';
    const start = value.indexOf('happy');
    const result = insertAudioTag(value, start, start + 'happy'.length, '[laughs]');
    assert.equal(result.value, 'I am so [laughs]  today');
    assert.equal(result.cursor, start + '[laughs] '.length);
  });

  test('go in at the cursor without a selection, also into an empty text', () => {
    assert.deepEqual(insertAudioTag('Hello', 5, 5, '[sighs]'), { value: 'Hello[sighs] ', cursor: 13 });
    assert.deepEqual(insertAudioTag('', 0, 0, '[pause]'), { value: '[pause] ', cursor: 8 });
  });
});
