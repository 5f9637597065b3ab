// The colour controls. The engine never gives a colour input a Tab stop, so each colour is shown
// and opened by a button of its own; the input stays the one copy of the value, and its own
// picker does the choosing.

function showColour(button, input) {
  button.querySelector('.swatch-colour').style.background = input.value;
  button.querySelector('.swatch-value').textContent = input.value;
}

/** Wires every swatch button of the page to the colour input it names. */
export function attachColourSwatches(doc) {
  for (const button of doc.querySelectorAll('button[data-colour-input]')) {
    const input = doc.getElementById(button.dataset.colourInput);
    showColour(button, input);
    input.addEventListener('input', () => showColour(button, input));
    button.addEventListener('click', () => input.click());
  }
}
