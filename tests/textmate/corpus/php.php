<?php
// Sample PHP for comparing highlighters.
declare(strict_types=1);

namespace App\Inventory;

use InvalidArgumentException;
use JsonSerializable;
use App\Contracts\{Repository, Cache as CacheContract};

const MAX_ITEMS = 100;

interface Shape
{
    public function area(): float;
}

enum State: string
{
    case Idle = 'idle';
    case Running = 'running';

    public function label(): string
    {
        return ucfirst($this->value);
    }
}

abstract class Base implements JsonSerializable
{
    protected static int $count = 0;

    public function __construct(protected readonly string $name)
    {
        static::$count++;
    }

    abstract public function describe(): string;

    public function jsonSerialize(): mixed
    {
        return ['name' => $this->name, 'type' => static::class];
    }
}

final class Store extends Base
{
    /** @var array<string, list<string>> */
    private array $items = [];

    public function add(string $category, string ...$values): static
    {
        if (count($this->items) >= MAX_ITEMS) {
            throw new InvalidArgumentException("Store {$this->name} is full");
        }
        $this->items[$category] = [...($this->items[$category] ?? []), ...$values];
        return $this;
    }

    public function describe(): string
    {
        $total = array_sum(array_map(fn($list) => count($list), $this->items));
        return sprintf('%s has %d items', $this->name, $total);
    }

    public function get(string $category): ?array
    {
        return $this->items[$category] ?? null;
    }
}

function parse(string $line): array|false
{
    if (preg_match('/^(\w+)=(.*)$/', $line, $m)) {
        return [$m[1] => $m[2]];
    }
    return false;
}

$store = new Store('fruit');
$store->add('fruit', 'apple', "pear")->add('veg', 'leek');
$numbers = [3, 1, 2];
sort($numbers);
$doubled = array_map(static function (int $n): int {
    return $n * 2;
}, $numbers);
$total = 0;
foreach ($doubled as $key => $value) {
    $total += $value;
}
for ($i = 0; $i < 3; $i++) {
    $total -= $i;
}
while ($total > 10) {
    $total--;
}
$state = State::Idle;
$label = match ($state) {
    State::Idle => 'waiting',
    State::Running => 'busy',
};
try {
    $store->add(str_repeat('x', 3));
} catch (InvalidArgumentException $e) {
    echo 'Error: ', $e->getMessage(), PHP_EOL;
} finally {
    echo "done\n";
}
$text = <<<EOT
Heredoc with {$store->describe()} and $total
EOT;
$raw = <<<'EOT'
Nowdoc with $no interpolation
EOT;
$nullsafe = $store?->get('fruit')[0] ?? 'none';
$hex = 0xFF;
$float = 1.5e3;
$bool = true && !false || null === null;
echo json_encode($store), $label, $text, $raw, $nullsafe, $hex, $float, $bool ? 'yes' : 'no';
?>
<p>Inline HTML with <?= htmlspecialchars($label) ?> inside.</p>
