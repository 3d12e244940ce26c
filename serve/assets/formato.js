"use strict";
// The page's figures in the number style of its server (`tavir serve --estilo`, by default the
// report's own), as the command line writes them: money to its unit, hours to hundredths, rates
// rounded for reading, counts grouped. The style comes with the Run screen's lists; until then it
// is the report's. Rounding is that of the run: halves away from zero, on the value's
// 15-significant-digit decimal form (so a computed 1234.4999999999998 gives 1235). The exact
// figures stay in the downloads.

let numberStyle = { nombre: "reporte", miles: ",", decimal: ".", separador_fecha: "." };

function setNumberStyle(style) {
  if (style && style.miles && style.decimal) numberStyle = style;
}

// The digits of |value| rounded to `decimals`, as [whole, fraction].
function roundedDigits(value, decimals) {
  const text = Math.abs(value).toPrecision(15);
  if (text.includes("e")) {
    const fixed = Math.abs(value).toFixed(decimals);
    const [w, f] = fixed.split(".");
    return [w, f || ""];
  }
  let [whole, fraction] = text.split(".");
  fraction = (fraction || "").padEnd(decimals + 1, "0");
  let kept = whole + fraction.slice(0, decimals);
  if (fraction[decimals] >= "5") {
    // Carry the one up through the digits.
    const digits = kept.split("");
    let i = digits.length - 1;
    for (; i >= 0; i -= 1) {
      if (digits[i] === "9") digits[i] = "0";
      else { digits[i] = String(Number(digits[i]) + 1); break; }
    }
    kept = (i < 0 ? "1" : "") + digits.join("");
  }
  const cut = kept.length - decimals;
  return [kept.slice(0, cut).replace(/^0+(?=\d)/, "") || "0", kept.slice(cut)];
}

// A figure rounded to `decimals`, grouped and separated in the page's style; `dropZeros` takes
// the fraction's trailing zeros off (a rate: "0.5", "1").
function styledNumber(value, decimals, dropZeros) {
  const n = Number(value);
  if (value === null || value === undefined || !Number.isFinite(n)) return "-";
  let [whole, fraction] = roundedDigits(n, decimals);
  if (dropZeros) fraction = fraction.replace(/0+$/, "");
  whole = whole.replace(/\B(?=(\d{3})+(?!\d))/g, numberStyle.miles);
  const negative = n < 0 && /[1-9]/.test(whole + fraction);
  return (negative ? "-" : "") + whole + (fraction ? numberStyle.decimal + fraction : "");
}

const fmtMoney = (value) => styledNumber(value, 0, false);
const fmtHours = (value) => styledNumber(value, 2, false);
const fmtRate = (value) => styledNumber(value, 2, true);
const fmtCount = (value) => styledNumber(value, 0, false);
