"use strict";
// The clerk's page: the Run screen, the live progress, the message boxes, the preview with its
// print question and the list of runs. Every change is a POST carrying the session's token.

const $ = (id) => document.getElementById(id);
let token = "";
let catalog = null;
let watched = null;   // the run on screen: its id
let events = null;    // its event stream
let view = null;      // its last state
let page = 1;
let answeredMessage = 0;

const phaseNames = {
  corriendo: "En curso",
  mensaje: "Esperando la respuesta a un mensaje",
  vista_previa: "Vista previa: esperando la respuesta a la pregunta de impresión",
  terminada: "Terminada",
};
const outcomeNames = {
  0: "Completada", 1: "No pudo iniciar", 2: "Cancelada", 3: "Detenida",
  4: "Completada; el reporte no llegó a su destino",
};

// Shows one screen; `focus` moves the keyboard to its heading, so that Tab goes on from there.
function show(screen, focus) {
  for (const s of document.querySelectorAll(".screen")) s.hidden = s.id !== screen;
  for (const b of document.querySelectorAll("nav button")) {
    if (b.dataset.screen === screen) b.setAttribute("aria-current", "page");
    else b.removeAttribute("aria-current");
  }
  if (screen === "corridas") loadJournal();
  if (focus) $(screen).querySelector("h2").focus();
}

async function post(path, fields) {
  const body = new URLSearchParams(fields || {});
  const r = await fetch(path, {
    method: "POST",
    headers: { "X-Tavir-Token": token, "Content-Type": "application/x-www-form-urlencoded" },
    body,
    credentials: "same-origin",
  });
  let data = {};
  try { data = await r.json(); } catch (e) { data = { error: "Respuesta no válida del servidor" }; }
  if (!r.ok) throw new Error(data.error || ("Error " + r.status));
  return data;
}

async function getJson(path) {
  const r = await fetch(path, { credentials: "same-origin" });
  const data = await r.json();
  if (!r.ok) throw new Error(data.error || ("Error " + r.status));
  return data;
}

function clock(seconds) {
  if (seconds === undefined || seconds < 0) return "calculando…";
  const s = Math.round(seconds);
  const m = Math.floor(s / 60);
  return (m > 0 ? m + " min " : "") + (s % 60) + " s";
}

function periodText(v) {
  return v.tipo + " / " + v.clase + " — " + v.ano + "/" + v.mes + "/" + v.prd;
}

function fillOptions(select, items) {
  select.replaceChildren();
  for (const [value, text] of items) {
    const o = document.createElement("option");
    o.value = value;
    o.textContent = text;
    select.append(o);
  }
}

function payroll() {
  return catalog.nominas[Number($("nomina").value)] || null;
}

function showPayroll() {
  const p = payroll();
  if (!p) return;
  let mode = "Sin conceptos definidos";
  if (p.cpt_ret && p.agrup_cpt) mode = "Concepto " + p.cpt_ret + " con la agrupación de conceptos " + p.agrup_cpt;
  else if (p.cpt_ret) mode = "Un concepto: " + p.cpt_ret;
  else if (p.agrup_cpt) mode = "Agrupación de conceptos " + p.agrup_cpt;
  $("modo").textContent = mode;
  $("agrupacion").textContent = p.agrupacion ? "Por agrupación " + p.agrupacion : "Por empleado";
  fillOptions($("periodo"), p.periodos.map((c, i) => [String(i), c.ano + " / " + c.mes + " / " + c.prd]));
  // The latest period of the calendar is the one usually run.
  $("periodo").value = String(Math.max(0, p.periodos.length - 1));
  showDates();
}

function showDates() {
  const p = payroll();
  const c = p && p.periodos[Number($("periodo").value)];
  $("fechas").textContent = c ? c.inicio + " a " + c.fin : "-";
}

async function loadCatalog() {
  catalog = await getJson("/api/catalogo");
  fillOptions($("nomina"), catalog.nominas.map((p, i) =>
    [String(i), p.tipo + " / " + p.clase + (p.descripcion ? " — " + p.descripcion : "")]));
  const printers = [["", "Predeterminada" + (catalog.impresora_predeterminada ? " (" + catalog.impresora_predeterminada + ")" : "")]];
  for (const name of catalog.impresoras) printers.push([name, name]);
  fillOptions($("impresora"), printers);
  fillOptions($("letra"), catalog.letras.map((f) => [f, f || "La del reporte"]));
  showPayroll();
  showDevice();
}

function showDevice() {
  $("caja-impresora").hidden = $("destino").value !== "impresora";
}

async function startRun(event) {
  event.preventDefault();
  $("error-corrida").textContent = "";
  const p = payroll();
  const c = p && p.periodos[Number($("periodo").value)];
  if (!p || !c) {
    $("error-corrida").textContent = "Elija una nómina y un período.";
    return;
  }
  const fields = {
    tipo: p.tipo, clase: p.clase, ano: c.ano, mes: c.mes, prd: c.prd,
    destino: $("destino").value, copias: $("copias").value,
  };
  if (fields.destino === "impresora") fields.impresora = $("impresora").value;
  if ($("horizontal").checked) fields.horizontal = "si";
  if ($("prueba").checked) fields.prueba = "si";
  if ($("anteriores").value) fields.anteriores = $("anteriores").value;
  if ($("letra").value) { fields.letra = $("letra").value; fields.tamano = $("tamano").value; }
  $("iniciar").disabled = true;
  try {
    const started = await post("/api/corridas", fields);
    watch(started.id);
    show("progreso", true);
  } catch (e) {
    $("error-corrida").textContent = e.message;
  } finally {
    $("iniciar").disabled = false;
  }
}

function watch(id) {
  if (events) events.close();
  watched = id;
  view = null;
  page = 1;
  answeredMessage = 0;
  $("v-imagen").removeAttribute("src");
  events = new EventSource("/api/corridas/" + id + "/eventos");
  events.onmessage = (e) => update(JSON.parse(e.data));
  events.onerror = () => {
    // The stream ends with the run; otherwise the browser reconnects by itself.
    if (view && view.fase === "terminada") events.close();
  };
}

function update(v) {
  const first = view === null;
  const previewBefore = view && view.paginas > 0;
  view = v;
  $("p-periodo").textContent = "Corrida " + v.id + ": " + periodText(v) + (v.prueba ? " (prueba)" : "");
  $("p-titulo").textContent = v.titulo;
  $("barra-llena").style.width = v.porcentaje + "%";
  $("p-porcentaje").textContent = v.porcentaje + " %";
  $("barra").setAttribute("aria-valuenow", String(v.porcentaje));
  $("p-hechos").textContent = v.total > 0 ? v.hechos.toLocaleString("es") + " de " + v.total.toLocaleString("es") : "-";
  $("p-empleado").textContent = v.empleado || "-";
  $("p-transcurrido").textContent = clock(v.transcurrido);
  $("p-restante").textContent = v.fase !== "terminada" ? clock(v.restante) : (v.estado === 0 ? "0 s" : "-");
  $("p-estado").textContent = v.fase === "terminada" ? (outcomeNames[v.estado] || ("Estado " + v.estado)) : phaseNames[v.fase];
  $("p-cierre").textContent = v.cierre || "";
  $("p-salida").textContent = v.salida || "";
  $("cancelar").disabled = !v.puede_cancelar;
  $("ir-vista").hidden = !(v.paginas > 0);
  const list = $("p-mensajes");
  list.replaceChildren();
  for (const m of v.mensajes) {
    const li = document.createElement("li");
    li.textContent = (m.titulo ? m.titulo + ": " : "") + m.texto;
    list.append(li);
  }
  showMessage(v);
  showPreview(v, first || !previewBefore);
}

function showMessage(v) {
  const d = $("dialogo");
  if (v.pendiente && v.pendiente.numero > answeredMessage) {
    $("d-titulo").textContent = v.pendiente.titulo || "TAVIR";
    $("d-texto").textContent = v.pendiente.texto;
    d.dataset.numero = String(v.pendiente.numero);
    if (!d.open) { d.returnValue = ""; d.showModal(); }
    $("d-aceptar").focus();
  } else if (!v.pendiente && d.open) {
    d.close("otro");
  }
}

async function acknowledge() {
  const d = $("dialogo");
  const number = Number(d.dataset.numero || 0);
  if (!number || number <= answeredMessage) return;
  answeredMessage = number;
  try {
    await post("/api/corridas/" + watched + "/aceptar", { mensaje: String(number) });
  } catch (e) {
    // Another tab may have answered first; the run goes on either way.
  }
}

function showPreview(v, fresh) {
  const has = v.paginas > 0;
  $("v-sin").hidden = has;
  $("v-con").hidden = !has;
  if (!has) return;
  $("v-total").textContent = String(v.paginas);
  $("v-pagina").max = String(v.paginas);
  $("v-pdf").href = "/api/corridas/" + v.id + "/reporte.pdf";
  $("v-lineas").href = "/api/corridas/" + v.id + "/lineas.csv";
  $("v-lineas").hidden = !v.hay_lineas;
  const asking = v.fase === "vista_previa";
  $("v-pregunta").hidden = !asking;
  $("v-respuesta").textContent = asking ? "" : (v.impreso ? "Se pidió imprimir el reporte." : "El reporte no se imprimió.");
  if (fresh) {
    page = 1;
    drawPage();
    if (asking) {
      show("vista");
      $("v-hoja").focus();
    }
  }
}

function drawPage() {
  if (!view || !view.paginas) return;
  page = Math.min(Math.max(1, page), view.paginas);
  $("v-pagina").value = String(page);
  $("v-imagen").src = "/api/corridas/" + view.id + "/paginas/" + page + ".png?escala=" + $("v-zoom").value;
  $("v-imagen").alt = "Página " + page + " de " + view.paginas;
}

async function answerPrint(print) {
  try {
    await post("/api/corridas/" + watched + "/imprimir", { imprimir: print ? "si" : "no" });
    $("v-pregunta").hidden = true;
  } catch (e) {
    $("v-respuesta").textContent = e.message;
  }
}

async function cancelRun() {
  if (!watched) return;
  try {
    await post("/api/corridas/" + watched + "/cancelar");
  } catch (e) {
    $("p-cierre").textContent = e.message;
  }
}

function previewKeys(e) {
  if ($("vista").hidden || !view || !view.paginas) return;
  if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
  const steps = { ArrowLeft: -1, PageUp: -1, ArrowRight: 1, PageDown: 1 };
  if (e.key in steps) page += steps[e.key];
  else if (e.key === "Home") page = 1;
  else if (e.key === "End") page = view.paginas;
  else if (e.key === "+" || e.key === "-") {
    const zoom = $("v-zoom");
    zoom.selectedIndex = Math.min(zoom.options.length - 1, Math.max(0, zoom.selectedIndex + (e.key === "+" ? 1 : -1)));
  } else return;
  e.preventDefault();
  drawPage();
}

async function init() {
  for (const b of document.querySelectorAll("nav button")) b.addEventListener("click", () => show(b.dataset.screen, true));
  $("form-corrida").addEventListener("submit", startRun);
  $("nomina").addEventListener("change", showPayroll);
  $("periodo").addEventListener("change", showDates);
  $("destino").addEventListener("change", showDevice);
  $("cancelar").addEventListener("click", cancelRun);
  $("ir-vista").addEventListener("click", () => show("vista", true));
  $("dialogo").addEventListener("close", () => { if ($("dialogo").returnValue !== "otro") acknowledge(); });
  $("v-primera").addEventListener("click", () => { page = 1; drawPage(); });
  $("v-anterior").addEventListener("click", () => { page -= 1; drawPage(); });
  $("v-siguiente").addEventListener("click", () => { page += 1; drawPage(); });
  $("v-ultima").addEventListener("click", () => { page = view ? view.paginas : 1; drawPage(); });
  $("v-pagina").addEventListener("change", () => { page = Number($("v-pagina").value) || 1; drawPage(); });
  $("v-zoom").addEventListener("change", drawPage);
  $("v-imprimir").addEventListener("click", () => answerPrint(true));
  $("v-no-imprimir").addEventListener("click", () => answerPrint(false));
  document.addEventListener("keydown", previewKeys);
  try {
    token = (await getJson("/api/sesion")).ficha;
    await loadCatalog();
  } catch (e) {
    $("error-corrida").textContent = "No se pudieron leer las listas: " + e.message;
  }
}

document.addEventListener("DOMContentLoaded", init);
