#include "HelpText.h"

namespace sonvia::cli {

std::string HelpText() {
  return R"(Aufruf: sonvia-convert [OPTIONEN] DATEI|ORDNER...

Konvertiert Audiodateien ohne Fenster, mit denselben Einstellungen und Namen wie Sonvia.
Ordner werden mit ihren unterstützten Dateien konvertiert, Unterordner eingeschlossen, in
Namensreihenfolge (mp3 wav wma ogg aac mp4 mp1 mp2 aiff flac ape mpc; versteckte Dateien nicht).
Ohne weitere Angaben gilt settings.ini im aktuellen Ordner.

Einstellungen:
      --settings DATEI      diese Einstellungsdatei statt ./settings.ini
  -f, --format FORMAT       mp3, wav, wma, ogg, aac, mp2, flac, opus oder alac (Vorgabe: mp3);
                            flac und alac verlustfrei und Sample für Sample geprüft
  -o, --output ORDNER       Ausgabeordner (Vorgabe: DefaultOutDir der Einstellungen);
                            ein fehlender Ordner wird angelegt, wenn sein Elternordner besteht
      --beside-source       jede Ausgabedatei neben ihre Quelldatei ("[Eingabeverzeichnis]")
      --keep-tree           die Ordnerstruktur unter jedem Ordner-Argument im Ausgabeordner
                            nachbilden
      --mask MASKE          Namen nach der Maske, z.B. "[Interpret] - [Titel]"; Marken:
                            [Interpret] [Titel] [Album] [Jahr] [Genre] [Track-Nr]
      --keep-names          Namen wie die Quelldateien
  -b, --bitrate KBIT        Bitrate für das gewählte Format (der nächste Listenwert; MP3 und
                            Ogg konstant, AAC durchschnittlich, WMA und MP2 konstant; Opus
                            6-256 im eingestellten Modus)
  -q, --quality N           Qualität für das gewählte Format (variable Bitrate): MP3 0-9,
                            Ogg 0-100, WMA 0-100, AAC 10-500, MP2 1-99
      --aac-container TYP   aac, mp4, m4a oder m4b
      --flac-level N        FLAC-Kompressionsstufe 0-8 (Vorgabe 5)
      --opus-bitrate KBIT   Opus-Bitrate 6-256 für Stereo (Vorgabe 128)
      --opus-mode MODUS     vbr, cvbr oder cbr (Vorgabe vbr)
      --tag FELD=WERT       ein Tag für alle Dateien setzen; FELD: artist, title, album,
                            genre, year, track (mehrfach möglich)
      --no-carry-over       nur die sechs Tags schreiben, kein Cover und keine weiteren Tags
  -j, --jobs N              so viele Konvertierungen gleichzeitig (0: so viele wie
                            Prozessorkerne; Vorgabe: seParallelJobs der Einstellungen)

Ablauf:
      --delete-source       Quelldatei nach erfolgreicher Konvertierung löschen
      --keep-source         Quelldateien behalten, auch wenn die Einstellungen löschen
      --skip-existing       vorhandene Ausgabedateien stehen lassen (sonst ersetzt)
      --existing ART        vorhandene Ausgabedateien: replace (ersetzen, Vorgabe), skip,
                            number (neuer Name mit Zähler wie (2)) oder fail (Fehler)
      --dry-run             nur zeigen, welche Datei wohin käme; nichts schreiben
      --from-list DATEI     Pfade zeilenweise aus DATEI lesen ("-": Standardeingabe)

Ausgabe:
      --quiet               nur Fehler ausgeben
      --json                ein JSON-Objekt je Zeile und Ereignis
  -h, --help                diese Hilfe
  -V, --version             die Version

Exit-Status: 0 alles konvertiert, 1 mindestens eine Datei nicht, 2 falscher Aufruf,
130 nach Strg+C (SIGTERM: 143).

Beispiel:
  sonvia-convert -f ogg -q 50 -o ~/Musik-ogg --keep-tree ~/Musik
  find ~/Musik -name '*.flac' | sonvia-convert --from-list - -f mp3 -b 192 -o /srv/mp3
)";
}

std::string VersionText() {
  return "sonvia-convert " SONVIA_VERSION "\n";
}

}  // namespace sonvia::cli
