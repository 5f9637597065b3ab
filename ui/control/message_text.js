// What a message's text is made of, the same for « Ajouter », an edit and an import.

// Characters that draw nothing: spaces of every kind, format and control characters, the
// characters a font is to leave unseen (U+200B, U+2060, U+FEFF, the soft hyphen, …) and the
// blank Braille pattern, a favourite stand-in for a space.
const INVISIBLE_ONLY = /^[\s\p{Default_Ignorable_Code_Point}\p{Cc}\p{Cf}\u2800]*$/u;
// Control characters other than tab: an import refuses a file holding one, so no text takes one.
// eslint-disable-next-line no-control-regex -- finding control characters is its purpose
const CONTROL = /[\u0000-\u0008\u000a-\u001f\u007f]/g;

const encoder = new TextEncoder();

/** Whether a text would show nothing at all on the screen. */
export function isBlankText(text) {
  return INVISIBLE_ONLY.test(text);
}

/**
 * A text as the list keeps it: a control character becomes a space, half of a UTF-16 pair (which
 * no file or JSON reader takes) becomes U+FFFD, and spaces around it go. Visible letters are
 * never changed.
 */
export function cleanText(text) {
  return String(text).toWellFormed().replace(CONTROL, ' ').trim();
}

/** The key under which two texts that read the same meet, however their accents were typed. */
export function sameTextKey(text) {
  return text.trim().normalize('NFC');
}

/** What a text takes of the list's room: its UTF-8 bytes and a line end, as « Exporter… » writes
 * it. */
export function textCost(text) {
  return encoder.encode(text).length + 1;
}
